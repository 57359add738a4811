/*
 * Times the alignment of image sequences and the making of aligned images, each beside a peer: an
 * OpenCV computation, a plain copy or a lighter case of the same work. Scene draws a seeded
 * picture, Frame cuts drifting views from it, and Sequence or ColourSequence writes these into a
 * host image that Alignment wraps. All this is set up before Compare, so only the two lambdas
 * handed to it are measured. The seeds are fixed, so the peers that use OpenCV can rebuild the
 * very pixels that the host image holds.
 */
#include "bench/support/fresh_memory.h"
#include "bench/support/ratio.h"
#include "common/values/arrays.h"
#include "common/values/records.h"
#include "interfaces/HxAlignLib/align_methods.h"
#include "interfaces/HxAlignLib/alignment.h"
#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/images.h"

#include <opencv2/imgproc.hpp>

#include <cstring>
#include <numbers>
#include <random>
#include <vector>

namespace hx::bench {
namespace {

api::Engine Engine()
{
    return api::Engine::Create(CLSID_HxApplication);
}

/// Smooth seeded noise with bright blobs, of a given depth.
cv::Mat Scene(int side, int depth, unsigned seed)
{
    // The setting holds for the whole process, so the OpenCV peers, which run after a scene has
    // been made, are kept to one thread too.
    cv::setNumThreads(1);
    std::mt19937 random(seed);
    // One random value for every 16 pixels: a side of 512 gives a grid of 34, which the cubic
    // resize stretches to 544.
    cv::Mat coarse(side / 16 + 2, side / 16 + 2, CV_32F);
    for (int y = 0; y < coarse.rows; ++y)
        for (int x = 0; x < coarse.cols; ++x)
            coarse.at<float>(y, x) = float(std::uniform_real_distribution(20.0, 120.0)(random));
    cv::Mat scene;
    // The 32 extra pixels leave a margin of 16 on each side, which Frame uses for its shifts.
    cv::resize(coarse, scene, {side + 32, side + 32}, 0, 0, cv::INTER_CUBIC);
    // A side of 512 gets 64 blobs with radii from 2 to 15.
    for (int i = 0; i < side / 8; ++i) {
        const cv::Point centre(std::uniform_int_distribution(0, side + 31)(random),
                               std::uniform_int_distribution(0, side + 31)(random));
        cv::circle(scene, centre, std::uniform_int_distribution(2, side / 40 + 3)(random), 110.0,
                   cv::FILLED);
    }
    // Softens the rims of the blobs; with an empty size OpenCV derives the kernel from the sigma
    // of 2.
    cv::GaussianBlur(scene, scene, {0, 0}, 2.0);
    cv::Mat typed;
    // Converted last, so the drawing and blurring run in floating point; 8-bit values are rounded
    // and clamped only here.
    scene.convertTo(typed, depth);
    return typed;
}

/// Frame k of a sequence: the scene turned, magnified and shifted a little further each frame.
cv::Mat Frame(const cv::Mat& scene, int side, int k, bool turn)
{
    const cv::Point2f centre(scene.cols * 0.5f, scene.rows * 0.5f);
    // With turns, frame 2 is rotated by 6 degrees and magnified 1.04 times about the centre; frame
    // 0 is never turned.
    cv::Mat map = cv::getRotationMatrix2D(centre, turn ? 3.0 * k : 0.0, turn ? 1 + 0.02 * k : 1);
    // The -16 takes off the margin, so frame 0 shows the middle of the scene. Frame 1 has offsets
    // of -11 and -19: its content lies 5 pixels further right and 3 further up. From frame 4 on
    // the horizontal offset is positive, the margin is used up and the reflected border fills the
    // gap.
    map.at<double>(0, 2) += 5 * k - 16;
    map.at<double>(1, 2) += -3 * k - 16;
    cv::Mat frame;
    cv::warpAffine(scene, frame, map, {side, side}, cv::INTER_LINEAR, cv::BORDER_REFLECT);
    return frame;
}

api::Image Sequence(int side, int frames, LONG type, bool turn)
{
    // Any type but grey float is drawn as bytes, so only types of one sample a pixel fit here;
    // colour has its own function.
    const int depth = type == hxptGrayFloat ? CV_32F : CV_8U;
    const cv::Mat scene = Scene(side, depth, 7);
    const api::Image image =
        Engine().Images().Add(u"", side, side, frames, Variant(type), hxicfTemporary);
    for (int k = 0; k < frames; ++k) {
        const cv::Mat frame = Frame(scene, side, k, turn);
        const api::ImageData view = image.CreateDataAccess(Variant::Missing(), -1, k);
        // Copied row by row, because the rows of the image need not lie as close together as those
        // of the matrix. The step is the byte length of a packed row: 2048 for 512 floats.
        for (int y = 0; y < side; ++y)
            std::memcpy(view.RowPointer(y, hxdaWrite), frame.ptr(y), frame.step[0]);
    }
    return image;
}

api::Alignment Alignment(const api::Image& image, bool turn)
{
    const auto alignment = Engine().CreateObject(u"HxAlignLib.HxAlignment").As<api::Alignment>();
    alignment.SetSourceForAlignment(Variant(image));
    // Rotation and scaling are switched together; with both off, only shifts are sought.
    alignment.AlignMethodFFT().SetDoRotation(turn);
    alignment.AlignMethodFFT().SetDoScaling(turn);
    return alignment;
}

/// A correlation as phase correlation makes it without normalising: two spectra, the product with
/// the conjugate, the inverse and the place of the maximum.
void CorrelateWithOpenCv(const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat fa, fb, product, correlation;
    cv::Mat fa32, fb32;
    // The transform takes floating point only, so the conversion of the bytes is part of the
    // measured work.
    a.convertTo(fa32, CV_32F);
    b.convertTo(fb32, CV_32F);
    cv::dft(fa32, fa, cv::DFT_COMPLEX_OUTPUT);
    cv::dft(fb32, fb, cv::DFT_COMPLEX_OUTPUT);
    // The last argument conjugates the second spectrum, which makes the product a correlation and
    // not a convolution.
    cv::mulSpectrums(fa, fb, product, 0, true);
    cv::idft(product, correlation, cv::DFT_REAL_OUTPUT | cv::DFT_SCALE);
    cv::Point peak;
    cv::minMaxLoc(correlation, nullptr, nullptr, nullptr, &peak);
    // The peak is not used further; this keeps the compiler from removing the computation.
    benchmark::DoNotOptimize(peak);
}

/// Two frames of 512, shifts only, against the plain correlation of OpenCV.
void AlignPairOfShifts(benchmark::State& state)
{
    const api::Image image = Sequence(512, 2, hxptGray8, false);
    const api::Alignment alignment = Alignment(image, false);
    // Same side, depth and seed as in Sequence, so the peer correlates the same two frames.
    const cv::Mat scene = Scene(512, CV_8U, 7);
    const cv::Mat a = Frame(scene, 512, 0, false);
    const cv::Mat b = Frame(scene, 512, 1, false);
    Compare(
        state, {4, "OpenCV dft correlation"}, [&] { alignment.CalculateAlignment(); },
        [&] { CorrelateWithOpenCv(a, b); });
}
HX_BENCHMARK(AlignPairOfShifts);

/// Frames of colour from three scenes, one a channel, drifting as Sequence() drifts them.
api::Image ColourSequence(int side, int frames)
{
    std::vector<cv::Mat> scenes;
    // Seeds 7, 8 and 9 give each channel its own picture, while a single Frame call moves them all
    // alike.
    for (unsigned channel = 0; channel < 3; ++channel)
        scenes.push_back(Scene(side, CV_8U, 7 + channel));
    cv::Mat scene;
    cv::merge(scenes, scene);
    const api::Image image =
        Engine().Images().Add(u"", side, side, frames, hxptRGB8, hxicfTemporary);
    for (int k = 0; k < frames; ++k) {
        const cv::Mat frame = Frame(scene, side, k, false);
        const api::ImageData view = image.CreateDataAccess(Variant::Missing(), -1, k);
        // The merged matrix interleaves its channels, so a row of 512 pixels is 1536 bytes.
        for (int y = 0; y < side; ++y)
            std::memcpy(view.RowPointer(y, hxdaWrite), frame.ptr(y), frame.step[0]);
    }
    return image;
}

/// Eight frames of 512 in colour, shifts only, which the Python peer of the same name times;
/// here beside frames of grey.
void AlignColourStack(benchmark::State& state)
{
    const api::Alignment colour = Alignment(ColourSequence(512, 8), false);
    const api::Alignment grey = Alignment(Sequence(512, 8, hxptGray8, false), false);
    Compare(
        state, {1.5, "the stack in grey"}, [&] { colour.CalculateAlignment(); },
        [&] { grey.CalculateAlignment(); });
}
HX_BENCHMARK(AlignColourStack);

void AlignLargePairOfShifts(benchmark::State& state)
{
    // 2048 squared is 16 times the pixels of 512 squared. Work that grows as n log n becomes 16 x
    // 22 / 18, or about 19.6 times as much.
    const api::Alignment large = Alignment(Sequence(2048, 2, hxptGray8, false), false);
    const api::Alignment small = Alignment(Sequence(512, 2, hxptGray8, false), false);
    Compare(
        state, {20, "a pair of 512"}, [&] { large.CalculateAlignment(); },
        [&] { small.CalculateAlignment(); });
}
HX_BENCHMARK(AlignLargePairOfShifts);

void AlignPairWithTurns(benchmark::State& state)
{
    const api::Alignment turned = Alignment(Sequence(512, 2, hxptGray8, true), true);
    const api::Alignment shifted = Alignment(Sequence(512, 2, hxptGray8, false), false);
    Compare(
        state, {3, "the pair by shifts only"}, [&] { turned.CalculateAlignment(); },
        [&] { shifted.CalculateAlignment(); });
    // One plane of floats is 1 MiB, so the figure passed below is 16 MiB.
    constexpr double kFloatPlane = 512.0 * 512.0 * sizeof(float);
    MeasurePeakMemory(state, 16 * kFloatPlane, [&] { turned.CalculateAlignment(); });
}
HX_BENCHMARK(AlignPairWithTurns);

void GrowthWithFrames(benchmark::State& state)
{
    const auto frames = [](int side, int count) {
        return Alignment(Sequence(side, count, hxptGray8, false), false);
    };
    const int side = int(state.range(0));
    const int count = int(state.range(1));
    const api::Alignment many = frames(side, count);
    // The ranges give 100 frames against 10, and 1000 against 100. Cost in step with the number of
    // frames would make the ratio 10.
    const api::Alignment few = frames(side, count / 10);
    Compare(
        state, {11, "a tenth of the frames"}, [&] { many.CalculateAlignment(); },
        [&] { few.CalculateAlignment(); });
}
HX_BENCHMARK(GrowthWithFrames)->Args({256, 100})->Args({64, 1000});

// Four numbers a frame, laid end to end: frame 0 gets 0, 0, 0, 1 and each later one 3, -2, 0.05,
// 1. The array is told the number of records, not of doubles.
Variant Turns(int frames)
{
    std::vector<double> records;
    for (int k = 0; k < frames; ++k)
        records.insert(records.end(), {k ? 3.0 : 0.0, k ? -2.0 : 0.0, k ? 0.05 : 0.0, 1.0});
    Variant value;
    HXU::CreateRecordArray(value, HXU::kAffineTransform, records.data(), std::size_t(frames),
                           false);
    return value;
}

/// Each frame of 2048 turned, against OpenCV's linear warp with zeros outside, on one thread.
void TurnFrames(benchmark::State& state)
{
    constexpr int kSide = 2048;
    constexpr int kFrames = 3;
    const LONG type = LONG(state.range(0));
    const api::Image image = Sequence(kSide, kFrames, type, false);
    const api::Alignment alignment = Alignment(image, true);
    // The transforms are handed over ready-made, so no alignment is calculated and the timing
    // covers only the making of the image.
    alignment.SetAlignTransforms(Turns(kFrames));
    // The peer warps this one frame kFrames times; it has the size and depth of the image's
    // frames.
    const cv::Mat scene =
        Frame(Scene(kSide, type == hxptGrayFloat ? CV_32F : CV_8U, 7), kSide, 0, false);
    const cv::Mat map = cv::getRotationMatrix2D({kSide * 0.5f, kSide * 0.5f}, 3.0, 1.0);
    Compare(
        state, {2, "OpenCV warpAffine"}, [&] { alignment.CreateAlignedImage(hxicfTemporary); },
        [&] {
            for (int k = 0; k < kFrames; ++k) {
                // Declared inside the loop, so each pass makes its own result matrix.
                cv::Mat turned;
                cv::warpAffine(scene, turned, map, scene.size(), cv::INTER_LINEAR,
                               cv::BORDER_CONSTANT, 0);
                benchmark::DoNotOptimize(turned.data);
            }
        });
    // A frame is 4 MiB in grey and 16 MiB in float, so the six frames passed below come to 24 or
    // 96 MiB.
    const double frameBytes = double(kSide) * kSide * (type == hxptGrayFloat ? 4 : 1);
    MeasurePeakMemory(state, (kFrames + 3) * frameBytes,
                      [&] { alignment.CreateAlignedImage(hxicfTemporary); });
}
HX_BENCHMARK(TurnFrames)->Arg(hxptGray8)->Arg(hxptGrayFloat);

/// Shifts alone copy rows: against copying each frame once into fresh memory. The peer keeps its
/// copies, as the result keeps its frames: a copy let go of before the next is made would hand the
/// next one the same memory, already in the cache and with no page to clear.
void ShiftFrames(benchmark::State& state)
{
    constexpr int kSide = 2048;
    constexpr int kFrames = 3;
    const api::Image image = Sequence(kSide, kFrames, hxptGray8, false);
    const api::Alignment alignment = Alignment(image, false);
    // The user method takes its shift from the settings and not from the pixels. The calculation
    // is done here, ahead of Compare, and stays out of the timing.
    alignment.SetAlignMethod(hxAlignMethodUser);
    alignment.AlignMethodUser().SetPlaneShiftX(3.0f);
    alignment.CalculateAlignment();
    Compare(
        state, {1.5, "a copy into fresh memory"},
        [&] { alignment.CreateAlignedImage(hxicfTemporary); },
        [&] {
            std::vector<Memory> copies;
            for (int k = 0; k < kFrames; ++k) {
                const api::ImageData view = image.CreateDataAccess(Variant::Missing(), -1, k);
                // The reference holds only until the next emplace_back, which may move the
                // vector's elements, so it is used within this pass alone.
                const Memory& copy = copies.emplace_back(FreshMemory(std::size_t(kSide) * kSide));
                for (int y = 0; y < kSide; ++y)
                    std::memcpy(&copy[std::size_t(y) * kSide], view.RowPointer(y, hxdaRead), kSide);
                benchmark::DoNotOptimize(copy.get());
            }
        });
}
HX_BENCHMARK(ShiftFrames);

} // namespace
} // namespace hx::bench
