/*
 * Times image operators of the host, among them Fourier transforms, filters, arithmetic,
 * histograms and frame copies, mainly against OpenCV doing comparable work. Helpers fill a host
 * image and an OpenCV matrix with the same noise, and a benchmark hands one to each side. Growth
 * benchmarks instead set a large image against a small one, and those named Alone run without a
 * peer. Setup stays outside the timed lambdas, but several operators write into the image they are
 * given, so later rounds may start from changed pixels.
 */
#include "bench/support/fresh_memory.h"
#include "bench/support/ratio.h"
#include "interfaces/host/application.h"
#include "interfaces/host/edges.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/enhance.h"
#include "interfaces/host/fft.h"
#include "interfaces/host/filter_3d.h"
#include "interfaces/host/histogram.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/images.h"
#include "interfaces/host/morphology.h"
#include "interfaces/host/operations.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <complex>
#include <cstring>
#include <random>

namespace hx::bench {
namespace {

constexpr int kSide = 1024;

// The engine is created on the first call and shared by the benchmarks from then on. It is held
// until the process ends.
api::Engine Engine()
{
    static const api::Engine engine = api::Engine::Create(CLSID_HxApplication);
    return engine;
}

/// The same noise in an image of the host and in a matrix of OpenCV.
struct Pair {
    api::Image image;
    cv::Mat mat;
};

// The two types must describe the same pixel, such as hxptGray16 and CV_16U, because rows are
// copied as raw bytes. OpenCV's generator moves on between calls, so two pairs hold different
// noise.
Pair NoisePair(int side, int type, int cvType)
{
    cv::Mat mat(side, side, cvType);
    cv::randu(mat, 0, 255);
    const api::Image image = Engine().Images().Add(u"", side, side, 1, type, hxicfTemporary);
    const api::ImageData view = image.CreateDataAccess();
    // Row by row, since the two sides need not place their rows at the same distance.
    for (int y = 0; y < side; ++y)
        std::memcpy(view.RowPointer(y, hxdaWrite), mat.ptr(y), mat.cols * mat.elemSize());
    view.Commit();
    // Copying a cv::Mat shares its pixels, so this return does not duplicate them.
    return {image, mat};
}

Pair FloatNoise(int side = kSide)
{
    return NoisePair(side, hxptGrayFloat, CV_32F);
}

/// The peers run on one thread, as the host's kernels do.
void OneThread()
{
    // With 0, OpenCV runs its parallel loops one after another on the calling thread.
    cv::setNumThreads(0);
}

// The name picks the class to create and Operator the interface asked of it, so the two must
// belong together.
template <class Operator>
Operator Make(const char16_t* name)
{
    return Engine().CreateObject(name).As<Operator>();
}

void ForwardPolar(benchmark::State& state)
{
    OneThread();
    const Pair noise = FloatNoise();
    const auto fft = Make<api::FFT>(u"HxFFT");
    Compare(
        state, {1.5, "OpenCV dft and cartToPolar"},
        [&] { fft.Forward(hxfoPolar, hxicfTemporary, noise.image).Close(); },
        [&] {
            // The matrices are declared inside the lambda, so the peer allocates its results in
            // each round, as the host does for the image it returns and closes.
            cv::Mat spectrum, parts[2], magnitude, phase;
            cv::dft(noise.mat, spectrum, cv::DFT_COMPLEX_OUTPUT);
            cv::split(spectrum, parts);
            cv::cartToPolar(parts[0], parts[1], magnitude, phase);
        });
    // Twice the size of a spectrum of two floats per pixel: 2 * 1024 * 1024 * 8 = 16,777,216
    // bytes.
    MeasurePeakMemory(state, 2.0 * kSide * kSide * 8,
                      [&] { fft.Forward(hxfoPolar, hxicfTemporary, noise.image).Close(); });
}
HX_BENCHMARK(ForwardPolar);

void ForwardMagnitude(benchmark::State& state)
{
    OneThread();
    const Pair noise = FloatNoise();
    const auto fft = Make<api::FFT>(u"HxFFT");
    Compare(
        state, {1.5, "OpenCV dft and magnitude"},
        [&] { fft.Forward(hxfoMagnitude, hxicfTemporary, noise.image).Close(); },
        [&] {
            cv::Mat spectrum, parts[2], magnitude;
            cv::dft(noise.mat, spectrum, cv::DFT_COMPLEX_OUTPUT);
            cv::split(spectrum, parts);
            cv::magnitude(parts[0], parts[1], magnitude);
        });
}
HX_BENCHMARK(ForwardMagnitude);

void InversePolar(benchmark::State& state)
{
    OneThread();
    const Pair noise = FloatNoise();
    const auto fft = Make<api::FFT>(u"HxFFT");
    // Both spectra are made here, outside the timing, so each side is timed from magnitude and
    // phase back to pixels.
    const api::Image polar = fft.Forward(hxfoPolar, hxicfTemporary, noise.image);
    cv::Mat spectrum, parts[2], magnitude, phase;
    cv::dft(noise.mat, spectrum, cv::DFT_COMPLEX_OUTPUT);
    cv::split(spectrum, parts);
    cv::cartToPolar(parts[0], parts[1], magnitude, phase);
    Compare(
        state, {1.5, "OpenCV polarToCart and idft"}, [&] { fft.Inverse(polar, noise.image); },
        [&] {
            cv::Mat re, im, complex, real;
            cv::polarToCart(magnitude, phase, re, im);
            cv::merge(std::vector{re, im}, complex);
            // DFT_SCALE divides by the number of pixels, without which the inverse would come out
            // 1,048,576 times too large.
            cv::idft(complex, real, cv::DFT_SCALE | cv::DFT_REAL_OUTPUT);
        });
}
HX_BENCHMARK(InversePolar);

/// Two transforms, their product with the conjugate, the inverse and the swap of the quadrants.
void Correlation(benchmark::State& state)
{
    OneThread();
    const Pair first = FloatNoise();
    const Pair second = FloatNoise();
    const auto fft = Make<api::FFT>(u"HxFFT");
    const auto correlate = [&] {
        const api::Image fa = fft.Forward(hxfoPolar, hxicfTemporary, first.image);
        const api::Image fb = fft.Forward(hxfoPolar, hxicfTemporary, second.image);
        const api::ImageData a = fa.CreateDataAccess();
        const api::ImageData b = fb.CreateDataAccess();
        for (int y = 0; y < kSide; ++y) {
            auto* pa = static_cast<float*>(a.RowPointer(y, hxdaWrite));
            const auto* pb = static_cast<const float*>(b.RowPointer(y, hxdaRead));
            // A row holds pairs of magnitude and phase, hence 2 * kSide floats. Multiplying by a
            // conjugate multiplies magnitudes and subtracts phases: 2 at 0.5 rad with 3 at 0.2 rad
            // gives 6 at 0.3 rad.
            for (int x = 0; x < 2 * kSide; x += 2) {
                pa[x] *= pb[x];
                pa[x + 1] -= pb[x + 1];
            }
        }
        // The product is committed before the inverse reads the image.
        a.Commit();
        // The result replaces the first input, so the next round transforms this one's output. The
        // amount of work does not change with that.
        fft.Inverse(fa, first.image);
        const api::ImageData result = first.image.CreateDataAccess();
        // The matrix wraps the view's memory without copying, which relies on the rows of the
        // frame following each other without gaps. The view must outlive it.
        cv::Mat plane(kSide, kSide, CV_32F, result.RowPointer(0, hxdaWrite));
        const int half = kSide / 2;
        // The upper half is cloned because the next line overwrites it. Rows 0 to 511 then change
        // places with rows 512 to 1023.
        cv::Mat top = plane.rowRange(0, half).clone();
        plane.rowRange(half, kSide).copyTo(plane.rowRange(0, half));
        top.copyTo(plane.rowRange(half, kSide));
        fa.Close();
        fb.Close();
    };
    Compare(state, {2, "OpenCV dft, mulSpectrums and idft"}, correlate, [&] {
        cv::Mat fa, fb, product, real;
        cv::dft(first.mat, fa, cv::DFT_COMPLEX_OUTPUT);
        cv::dft(second.mat, fb, cv::DFT_COMPLEX_OUTPUT);
        // The last argument takes the conjugate of the second spectrum, as the subtraction of
        // phases does on the host's side.
        cv::mulSpectrums(fa, fb, product, 0, true);
        cv::idft(product, real, cv::DFT_SCALE | cv::DFT_REAL_OUTPUT);
    });
}
HX_BENCHMARK(Correlation);

/// The correlation of two strips of 512 x 128 zero-padded to 1024 x 256, as the tiling makes it
/// for tiles side by side: complex transforms, their product with the conjugate, the inverse.
void PaddedStripCorrelation(benchmark::State& state)
{
    OneThread();
    constexpr int kWidth = 1024;
    constexpr int kHeight = 256;
    const auto padded = [&] {
        cv::Mat mat = cv::Mat::zeros(kHeight, kWidth, CV_32F);
        // The rectangle is a window onto the matrix, so only the upper left 512 x 128 pixels get
        // noise and the rest stays zero.
        cv::randu(mat(cv::Rect(0, 0, kWidth / 2, kHeight / 2)), 0, 255);
        const api::Image image =
            Engine().Images().Add(u"", kWidth, kHeight, 1, hxptGrayFloat, hxicfTemporary);
        const api::ImageData view = image.CreateDataAccess();
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(view.RowPointer(y, hxdaWrite), mat.ptr(y), kWidth * sizeof(float));
        view.Commit();
        return Pair{image, mat};
    };
    const Pair first = padded();
    const Pair second = padded();
    // A target of its own keeps both inputs as they were, so each round correlates the same
    // strips.
    const api::Image target =
        Engine().Images().Add(u"", kWidth, kHeight, 1, hxptGrayFloat, hxicfTemporary);
    const auto fft = Make<api::FFT>(u"HxFFT");
    const auto correlate = [&] {
        const api::Image fa = fft.Forward(hxfoComplex, hxicfTemporary, first.image);
        const api::Image fb = fft.Forward(hxfoComplex, hxicfTemporary, second.image);
        const api::ImageData a = fa.CreateDataAccess();
        const api::ImageData b = fb.CreateDataAccess();
        for (int y = 0; y < kHeight; ++y) {
            // In the complex form a pixel is a real and an imaginary float, the layout of
            // std::complex<float>, so a row is kWidth values and not twice that.
            auto* p = static_cast<std::complex<float>*>(a.RowPointer(y, hxdaWrite));
            const auto* q = static_cast<const std::complex<float>*>(b.RowPointer(y, hxdaRead));
            for (int x = 0; x < kWidth; ++x)
                p[x] *= std::conj(q[x]);
        }
        a.Commit();
        fft.Inverse(fa, target);
        fa.Close();
        fb.Close();
    };
    Compare(state, {0.4, "OpenCV dft, mulSpectrums and idft"}, correlate, [&] {
        cv::Mat fa, fb, product, real;
        cv::dft(first.mat, fa, cv::DFT_COMPLEX_OUTPUT);
        cv::dft(second.mat, fb, cv::DFT_COMPLEX_OUTPUT);
        cv::mulSpectrums(fa, fb, product, 0, true);
        cv::idft(product, real, cv::DFT_SCALE | cv::DFT_REAL_OUTPUT);
    });
}
HX_BENCHMARK(PaddedStripCorrelation);

// Four times the pixels cost a transform of n log n about 4 * 22 / 20 = 4.4 times the work, as
// 2048 x 2048 is 2^22 and 1024 x 1024 is 2^20. The 4.8 leaves a little room.
void GrowthOfForward(benchmark::State& state)
{
    OneThread();
    const Pair large = FloatNoise(2 * kSide);
    const Pair small = FloatNoise();
    const auto fft = Make<api::FFT>(u"HxFFT");
    Compare(
        state, {4.8, "1024 x 1024"},
        [&] { fft.Forward(hxfoPolar, hxicfTemporary, large.image).Close(); },
        [&] { fft.Forward(hxfoPolar, hxicfTemporary, small.image).Close(); });
}
HX_BENCHMARK(GrowthOfForward);

// BORDER_REFLECT repeats the edge pixel itself, so a row a b c with a border of 2 becomes b a a b
// c c b.
cv::Mat Reflected(const cv::Mat& mat, int border)
{
    cv::Mat padded;
    cv::copyMakeBorder(mat, padded, border, border, border, border, cv::BORDER_REFLECT);
    return padded;
}

void MedianOfSmallWindows(benchmark::State& state)
{
    OneThread();
    const int size = int(state.range(0));
    const Pair noise = FloatNoise();
    const auto enhance = Make<api::Enhance>(u"HxEnhance");
    // medianBlur replicates the edge by its own rule. With half a window of padding, 2 pixels for
    // size 5, the windows of the original pixels see the reflected border instead. This is
    // prepared once, outside the timing.
    const cv::Mat padded = Reflected(noise.mat, size / 2);
    Compare(
        state, {2, "OpenCV medianBlur"}, [&] { enhance.Median(1, size, 100, noise.image); },
        [&] {
            cv::Mat result;
            cv::medianBlur(padded, result, size);
        });
}
// medianBlur takes float pixels only with windows of 3 and 5, so larger sizes cannot be added
// here.
HX_BENCHMARK(MedianOfSmallWindows)->Arg(3)->Arg(5);

// A window of 31 on four times the pixels should take about four times as long, and 4.5 allows
// some extra for the larger memory. The host is its own peer here.
void GrowthOfMedian(benchmark::State& state)
{
    OneThread();
    const Pair large = FloatNoise(2 * kSide);
    const Pair small = FloatNoise();
    const auto enhance = Make<api::Enhance>(u"HxEnhance");
    Compare(
        state, {4.5, "1024 x 1024"}, [&] { enhance.Median(1, 31, 100, large.image); },
        [&] { enhance.Median(1, 31, 100, small.image); });
}
HX_BENCHMARK(GrowthOfMedian);

/// What a filter of the host does beside what OpenCV does for it.
struct FilterCase {
    const char* peer;
    std::function<void(const api::Image&)> ours;
    std::function<void(const cv::Mat&)> theirs;
};

/// The operators that the filters run on, the local maxima in a window of 38 x 38.
struct FilterOperators {
    api::Edges edges = Make<api::Edges>(u"HxEdges");
    api::Enhance enhance = Make<api::Enhance>(u"HxEnhance");
    api::Morpho morpho = Make<api::Morpho>(u"HxMorpho");
    // The lambda runs at once, so the filter has its window size before anyone can use it.
    api::Filter3D filter = [] {
        const auto filter = Make<api::Filter3D>(u"HxFilter3D");
        filter.SetFilterWidth(38);
        filter.SetFilterHeight(38);
        return filter;
    }();
};

// The cases come in a fixed order, and the benchmark's argument is an index into it. Their lambdas
// refer to the operators without owning them, so the argument must outlive the returned cases.
std::vector<FilterCase> FilterCases(const FilterOperators& operators)
{
    const api::Edges& edges = operators.edges;
    const api::Enhance& enhance = operators.enhance;
    const api::Morpho& morpho = operators.morpho;
    const api::Filter3D& filter = operators.filter;
    // Being static, the two kernels outlive this call, so the lambdas that use them later still
    // find them. They are also built only once.
    static const cv::Mat cross = cv::getStructuringElement(cv::MORPH_CROSS, {3, 3});
    static const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, {38, 38});
    return {
        {"OpenCV boxFilter 9", [&](const api::Image& image) { enhance.LowPass(1, 9, 100, image); },
         [](const cv::Mat& mat) {
             cv::Mat out;
             cv::boxFilter(mat, out, CV_64F, {9, 9}, {-1, -1}, true, cv::BORDER_REFLECT);
         }},
        {"OpenCV box and sqrBox 7",
         [&](const api::Image& image) { edges.LocalVariance(7, 7, image); },
         [](const cv::Mat& mat) {
             cv::Mat sum, squares;
             // The means of the pixels and of their squares are what a variance needs. The peer
             // stops there and does not subtract the square of the first from the second.
             cv::boxFilter(mat, sum, CV_64F, {7, 7}, {-1, -1}, true, cv::BORDER_REFLECT);
             cv::sqrBoxFilter(mat, squares, CV_64F, {7, 7}, {-1, -1}, true, cv::BORDER_REFLECT);
         }},
        {"OpenCV Sobel twice and magnitude", [&](const api::Image& image) { edges.Sobel(image); },
         [](const cv::Mat& mat) {
             cv::Mat gx, gy, length;
             cv::Sobel(mat, gx, CV_64F, 1, 0, 3, 1, 0, cv::BORDER_REFLECT);
             cv::Sobel(mat, gy, CV_64F, 0, 1, 3, 1, 0, cv::BORDER_REFLECT);
             cv::magnitude(gx, gy, length);
         }},
        {"OpenCV Laplacian 1", [&](const api::Image& image) { edges.Laplace(1, 3, 100, image); },
         [](const cv::Mat& mat) {
             cv::Mat out;
             // For OpenCV an aperture of 1 means the 3 x 3 kernel of the four direct neighbours,
             // hence the size 3 on the host's side.
             cv::Laplacian(mat, out, CV_32F, 1, 1, 0, cv::BORDER_REFLECT);
         }},
        {"OpenCV Laplacian 5", [&](const api::Image& image) { edges.Laplace(1, 5, 100, image); },
         [](const cv::Mat& mat) {
             cv::Mat out;
             cv::Laplacian(mat, out, CV_32F, 5, 1, 0, cv::BORDER_REFLECT);
         }},
        {"OpenCV dilate, cross", [&](const api::Image& image) { morpho.Dilate(1, 4, image); },
         [&](const cv::Mat& mat) {
             cv::Mat out;
             cv::dilate(mat, out, cross, {-1, -1}, 1, cv::BORDER_REFLECT);
         }},
        {"OpenCV dilate 38 and compare",
         [&](const api::Image& image) {
             // As the alignment sets it.
             image.SetRangeMinimum(0);
             filter.Filter(hxf3LocalMaxima, 0, image);
         },
         [&](const cv::Mat& mat) {
             cv::Mat out, mask;
             cv::dilate(mat, out, square, {-1, -1}, 1, cv::BORDER_REFLECT);
             // A dilated pixel is the maximum of its window, so a pixel is at least as large only
             // where it is that maximum itself. The mask marks those places with 255.
             cv::compare(mat, out, mask, cv::CMP_GE);
         }},
    };
}

void Filters(benchmark::State& state)
{
    OneThread();
    // Declared before the case and kept to the end of the function, since the case refers to these
    // operators.
    const FilterOperators operators;
    const FilterCase test = FilterCases(operators)[state.range(0)];
    const Pair noise = FloatNoise();
    Compare(
        state, {2, test.peer}, [&] { test.ours(noise.image); }, [&] { test.theirs(noise.mat); });
    // Of noise again: the rounds filter their image in place, and variances of variances soon
    // exceed what a float holds.
    const Pair fresh = FloatNoise();
    // The figure is two images of doubles, 16,777,216 bytes.
    MeasurePeakMemory(state, 2.0 * kSide * kSide * sizeof(double), [&] { test.ours(fresh.image); });
}
// The range must match the seven cases of FilterCases, as the index is not checked there.
HX_BENCHMARK(Filters)->DenseRange(0, 6);

/// HxOperations on integers against OpenCV's arithmetic with a scalar.
void IntegerOperations(benchmark::State& state)
{
    OneThread();
    const bool wide = state.range(1) != 0;
    // Either kind keeps the host's pixel type and OpenCV's in step, 16 bits or 8 on both sides.
    const auto pair = [&] {
        return wide ? NoisePair(kSide, hxptGray16, CV_16U) : NoisePair(kSide, hxptGray8, CV_8U);
    };
    const Pair noise = pair();
    const Pair other = pair();
    const auto operations = Make<api::Operations2>(u"HxOperations");
    cv::Mat out;
    switch (state.range(0)) {
    case 0:
        return Compare(
            state, {2, "OpenCV max"}, [&] { operations.Maximum(other.image, noise.image); },
            [&] { cv::max(noise.mat, other.mat, out); });
    // The host multiplies in place over many rounds. At 1.0001 a pixel of 254 becomes 254.0254,
    // which is still 254 as an integer, so the input hardly drifts.
    case 1:
        return Compare(
            state, {2, "OpenCV multiply"}, [&] { operations.Multiply(1.0001, noise.image); },
            [&] { cv::multiply(noise.mat, cv::Scalar(1.0001), out); });
    default:
        return Compare(
            state, {2, "OpenCV subtract"}, [&] { operations.Subtract(0.0, noise.image); },
            [&] { cv::subtract(noise.mat, cv::Scalar(0), out); });
    }
}
// Three operations by two pixel sizes make six runs. The first argument picks the operation, the
// second is 1 for 16 bits.
HX_BENCHMARK(IntegerOperations)->ArgsProduct({{0, 1, 2}, {0, 1}});

// The peers of these are numpy's and scipy's, which bench/numpy_peers.py times.

void AloneMedian31(benchmark::State& state)
{
    const Pair noise = FloatNoise();
    const auto enhance = Make<api::Enhance>(u"HxEnhance");
    MeasureAlone(state, [&] { enhance.Median(1, 31, 100, noise.image); });
}
HX_BENCHMARK(AloneMedian31);

void AloneFirstBinPopulation(benchmark::State& state)
{
    const Pair noise = FloatNoise();
    const auto histogram = Make<api::Histogram>(u"HxHistogram");
    histogram.SetBinCount(1000);
    MeasureAlone(state, [&] {
        // Writing the pixels makes the histogram count again.
        noise.image.CreateDataAccess().RowPointer(0, hxdaWrite);
        histogram.BinPopulation(0, hxhiAllChannels, noise.image);
    });
}
HX_BENCHMARK(AloneFirstBinPopulation);

void AloneThousandBinQueries(benchmark::State& state)
{
    const Pair noise = FloatNoise();
    const auto histogram = Make<api::Histogram>(u"HxHistogram");
    histogram.SetBinCount(1000);
    // The pixels are counted here, before the measurement, so that the loop below times the
    // queries and not the counting.
    histogram.BinPopulation(0, hxhiAllChannels, noise.image);
    MeasureAlone(state, [&] {
        // The bound has to stay equal to the bin count set above, so that each bin is asked for
        // once.
        for (LONG bin = 0; bin < 1000; ++bin) {
            benchmark::DoNotOptimize(histogram.BinPopulation(bin, hxhiAllChannels, noise.image));
            benchmark::DoNotOptimize(histogram.BinValue(bin, noise.image));
        }
    });
}
HX_BENCHMARK(AloneThousandBinQueries);

void AloneFloatOperations(benchmark::State& state)
{
    const Pair noise = FloatNoise();
    const auto operations = Make<api::Operations2>(u"HxOperations");
    const auto operation = state.range(0);
    const Pair other = FloatNoise();
    MeasureAlone(state, [&] {
        // The choice is made inside the measured lambda, but a comparison or two is nothing beside
        // an operation on a million pixels.
        if (operation == 0)
            operations.Maximum(other.image, noise.image);
        else if (operation == 1)
            operations.Multiply(1.0001, noise.image);
        else
            operations.Subtract(0.5, noise.image);
    });
}
HX_BENCHMARK(AloneFloatOperations)->DenseRange(0, 2);

void CopyFrameToImage(benchmark::State& state)
{
    const Pair noise = FloatNoise(2 * kSide);
    // Four bytes for each of 2048 x 2048 pixels, 16,777,216 in all. The first factor is widened so
    // that the product is not computed in int.
    const std::size_t bytes = std::size_t(4) * 4 * kSide * kSide;
    const api::ImageData view = noise.image.CreateDataAccess();
    Compare(
        state, {1.2, "copying the bytes to fresh memory"},
        [&] { view.CopyToImage(Variant::Missing(), hxicfTemporary).Close(); },
        [&] {
            const Memory copy = FreshMemory(bytes);
            // One copy starting at row 0 covers the whole frame, which relies on its rows lying
            // directly behind each other.
            std::memcpy(copy.get(), view.RowPointer(0, hxdaRead), bytes);
            benchmark::DoNotOptimize(copy.get());
        });
}
HX_BENCHMARK(CopyFrameToImage);

void MoveFrames(benchmark::State& state)
{
    constexpr int kFrames = 100;
    const int side = 2 * kSide;
    // A hundred frames of 2048 x 2048 bytes, 419,430,400 in all.
    const std::size_t bytes = std::size_t(side) * side * kFrames;
    const api::Images images = Engine().Images();
    const api::Image target = images.Add(u"", side, side, 1, hxptGray8, hxicfTemporary);
    std::vector<api::Image> sources;
    // Black frames that nobody touched cost no memory, however many there are.
    const auto prepare = [&] {
        sources.clear();
        for (int i = 0; i < 10; ++i)
            sources.push_back(images.Add(u"", side, side, kFrames, hxptGray8, hxicfTemporary));
    };
    prepare();
    std::size_t next = 0;
    const Memory source = FreshMemory(bytes);
    // Writing the source gives it real pages, so the peer copies actual memory. Pages never
    // written could all be backed by one page of zeros and read faster.
    std::memset(source.get(), 1, bytes);
    Compare(
        state, {0.05, "copying the bytes to fresh memory"},
        [&] {
            // A move takes the frames away from its source, so each source serves one round. After
            // ten rounds a new set is made, and that cost falls inside the timed round.
            if (next == sources.size()) {
                prepare();
                next = 0;
            }
            sources[next++].MoveFramesTo(target);
        },
        [&] {
            const Memory copy = FreshMemory(bytes);
            std::memcpy(copy.get(), source.get(), bytes);
            benchmark::DoNotOptimize(copy.get());
        });
    target.Close();
}
HX_BENCHMARK(MoveFrames);

} // namespace
} // namespace hx::bench
