#include "interfaces/host/fft.h"
#include "common/host_access/application.h"
#include "common/objects/operator.h"
#include "common/values/arrays.h"
#include "host/images/pixel_type.h"
#include "host/operators/fourier_transform.h"
#include "host/operators/image_argument.h"
#include "host/operators/operator_classes.h"
#include "host/operators/power_of_two_transform.h"
#include "host/operators/sample_grid.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/images.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hx::host {
namespace {

const PixelFormat kPolarFormat = {hxpsFloat, hxpcComplexPolar, 32, 2};
const PixelFormat kComplexFormat = {hxpsFloat, hxpcComplex, 32, 2};
const PixelFormat kFloatFormat = {hxpsFloat, hxpcGray, 32, 1};

/// The samples of one channel of floats in place, none for other pixels.
template <class T>
std::optional<Grid<T>> SamplesInPlace(const Plane& pixels, const PixelFormat& format)
{
    if (!pixels.format.SameLayout(format) || pixels.stride % sizeof(T) != 0)
        return std::nullopt;
    return Grid<T>{pixels.Row<T>(0), pixels.width, pixels.height,
                   std::ptrdiff_t(pixels.stride / sizeof(T))};
}

/// The samples of a view that has one channel, as floats: the view's own where they are floats.
class SourceSamples {
public:
    explicit SourceSamples(const api::ImageData& view) : pixels_(PlaneOf(view, hxdaRead))
    {
        Require(pixels_.format.channels == 1, hxheWrongPixelType,
                "Only an image of one channel can be transformed.");
        if (const auto own = SamplesInPlace<const float>(pixels_, kFloatFormat)) {
            samples_ = *own;
            return;
        }
        copy_.emplace(pixels_.width, pixels_.height);
        ReadChannel(pixels_, 0, **copy_);
        samples_ = **copy_;
    }

    const Grid<const float>& operator*() const { return samples_; }
    const Grid<const float>* operator->() const { return &samples_; }

private:
    Plane pixels_;
    std::optional<OwnedGrid<float>> copy_;
    Grid<const float> samples_;
};

Plane NewFrame(const api::ImageData& source, int width, int height, const PixelFormat& format,
               LONG creationFlags, IHxImage** result)
{
    const api::Image image =
        HXU::GetHostEngine(source.Image().Raw())
            .Images()
            .Add(u"", width, height, 1, Variant(MakePixelType(format).Get()), creationFlags);
    ImageModel& model = HostImage::Of(image.Raw())->Model();
    // Every coefficient is written: memory that is not cleared first will do.
    model.Frames().OverwriteUnusedFrames();
    model.NotePixelsChanged();
    image.CopyTo(result);
    return model.Frames().PixelsToWrite(0);
}

/// Whether b is exactly the conjugate of a, bit for bit: in polar form its magnitude is a's and its
/// phase the negated phase of a, in Cartesian form its real part is a's and its imaginary part
/// the negated imaginary part of a.
bool IsExactConjugate(const float* a, const float* b)
{
    return std::bit_cast<std::uint32_t>(a[0]) == std::bit_cast<std::uint32_t>(b[0]) &&
           std::bit_cast<std::uint32_t>(-a[1]) == std::bit_cast<std::uint32_t>(b[1]) &&
           !std::isnan(a[0]) && !std::isnan(a[1]);
}

/// Magnitude and phase in place of the real and imaginary parts. The phase is atan2's, since the
/// faster approximations are off by up to 2e-4. The transform of real samples is conjugate
/// symmetric, and atan2 is odd in its first argument: each pair of mirrored coefficients costs
/// one atan2.
void ToPolar(const Plane& coefficients)
{
    const int width = coefficients.width;
    const int height = coefficients.height;
    const auto convert = [](float* pair) {
        const double re = pair[0];
        const double im = pair[1];
        pair[0] = float(std::sqrt(re * re + im * im));
        pair[1] = std::atan2(float(im), float(re));
    };
    for (int v = 0; v < height; ++v) {
        const int mirrorV = (height - v) % height;
        if (mirrorV < v)
            break;
        float* row = coefficients.Row<float>(v);
        float* mirrorRow = coefficients.Row<float>(mirrorV);
        for (int u = 0; u < width; ++u) {
            const int mirrorU = (width - u) % width;
            if (mirrorV == v && mirrorU < u)
                continue;
            float* pair = row + 2 * u;
            float* mirror = mirrorRow + 2 * mirrorU;
            const bool conjugate = mirror != pair && IsExactConjugate(pair, mirror);
            convert(pair);
            if (conjugate)
                mirror[0] = pair[0], mirror[1] = -pair[1];
            else if (mirror != pair)
                convert(mirror);
        }
    }
}

/// |F| with the zero frequency moved to the middle.
void StoreShiftedMagnitude(const Grid<const Spectrum>& coefficients, const Plane& target)
{
    const int width = coefficients.width;
    const int height = coefficients.height;
    for (int v = 0; v < height; ++v) {
        const Spectrum* row = coefficients.Row(v);
        float* out = target.Row<float>((v + height / 2) % height);
        for (int u = 0; u < width; ++u) {
            const double re = row[u].real();
            const double im = row[u].imag();
            out[(u + width / 2) % width] = float(std::sqrt(re * re + im * im));
        }
    }
}

/// The Cartesian coefficients of a polar or complex transform, made conjugate symmetric:
/// (F(u, v) + conj F(-u, -v)) / 2 has as inverse the real part of the inverse of F.
OwnedGrid<Spectrum> SymmetricCoefficients(const Plane& spectrum)
{
    const int width = spectrum.width;
    const int height = spectrum.height;
    const bool polar = spectrum.format.SameLayout(kPolarFormat);
    // Not std::polar, which may assert on a negative or NaN magnitude: a transform of any
    // numbers gives numbers, NaN where they are.
    const auto at = [&](int u, int v) {
        const float* pair = spectrum.Row<float>(v) + 2 * u;
        const double first = pair[0];
        const double second = pair[1];
        return polar ? std::complex<double>(first * std::cos(second), first * std::sin(second))
                     : std::complex<double>(first, second);
    };
    // In both forms a coefficient is the conjugate of another when its first part is the other's
    // and its second the other's negated.
    const auto symmetric = [&](int u, int v, int mirrorU, int mirrorV) {
        return IsExactConjugate(spectrum.Row<float>(v) + 2 * u,
                                spectrum.Row<float>(mirrorV) + 2 * mirrorU);
    };
    OwnedGrid<Spectrum> result(width, height);
    for (int v = 0; v < height; ++v) {
        const int mirrorV = (height - v) % height;
        for (int u = 0; u < width; ++u) {
            const int mirrorU = (width - u) % width;
            if (std::pair(mirrorV, mirrorU) < std::pair(v, u))
                continue;
            // For a pair that is already symmetric the mean is the coefficient itself, bit for
            // bit, since cos is even and sin odd.
            const std::complex<double> first = at(u, v);
            const std::complex<double> mean = symmetric(u, v, mirrorU, mirrorV)
                                                  ? first
                                                  : (first + std::conj(at(mirrorU, mirrorV))) / 2.0;
            result->Row(v)[u] = Spectrum(mean);
            result->Row(mirrorV)[mirrorU] = std::conj(Spectrum(mean));
        }
    }
    return result;
}

/// Whether coefficients `first` to `count - 1` of a row are each the exact conjugate of the
/// coefficient of the mirror row that mirrors it, none being its own mirror.
bool RowIsConjugateOfMirror(const float* row, const float* mirrorRow, int width, int first,
                            int count)
{
    int u = first;
#if defined(__SSE2__)
    // Two coefficients at once, whose mirrors lie side by side in the other order.
    const __m128i negated = _mm_set_epi32(INT32_MIN, 0, INT32_MIN, 0);
    for (; u + 2 <= count; u += 2) {
        const __m128 pair = _mm_loadu_ps(row + 2 * u);
        const __m128 mirrors = _mm_loadu_ps(mirrorRow + 2 * (width - u - 1));
        const __m128i mirror = _mm_castps_si128(_mm_shuffle_ps(mirrors, mirrors, 0x4E));
        const __m128i conjugate = _mm_xor_si128(_mm_castps_si128(pair), negated);
        const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(conjugate, mirror),
                                           _mm_castps_si128(_mm_cmpord_ps(pair, pair)));
        if (_mm_movemask_epi8(same) != 0xFFFF)
            return false;
    }
#endif
    for (; u < count; ++u) {
        if (!IsExactConjugate(row + 2 * u, mirrorRow + 2 * (width - u)))
            return false;
    }
    return true;
}

/// Whether complex coefficients are conjugate symmetric as they stand, bit for bit: the mean that
/// SymmetricCoefficients() takes would give each of them again, up to the sign of a zero.
bool IsConjugateSymmetric(const Plane& complex)
{
    const int width = complex.width;
    const int height = complex.height;
    // Each row with its mirror row, once.
    for (int v = 0; v < height; ++v) {
        const int mirrorV = (height - v) % height;
        if (mirrorV < v)
            break;
        const float* row = complex.Row<float>(v);
        const float* mirrorRow = complex.Row<float>(mirrorV);
        // In a row that is its own mirror, coefficients 0 and W/2 are their own mirrors, and so
        // must be real; the others pair with the coefficient at W - u.
        const auto check = [&](int u) {
            const int mirrorU = u == 0 ? 0 : width - u;
            const float* pair = row + 2 * u;
            const float* mirror = mirrorRow + 2 * mirrorU;
            return pair == mirror ? pair[1] == 0.0f && !std::isnan(pair[0])
                                  : IsExactConjugate(pair, mirror);
        };
        if (mirrorV == v) {
            for (int u = 0; u < width; ++u) {
                if (!check(u))
                    return false;
            }
        } else if (!check(0) || !RowIsConjugateOfMirror(row, mirrorRow, width, 1, width)) {
            return false;
        }
    }
    return true;
}

/// The inverse of symmetric coefficients into a grid of floats.
using Inversion = std::function<void(Grid<const Spectrum>, Grid<float>)>;

/// The inverse of symmetric coefficients, written into the view's own floats where it has them.
void StoreInverse(Grid<const Spectrum> coefficients, const api::ImageData& view,
                  const Inversion& invert)
{
    const Plane pixels = PlaneOf(view, hxdaWrite);
    if (const auto own = SamplesInPlace<float>(pixels, kFloatFormat)) {
        invert(coefficients, *own);
        return;
    }
    OwnedGrid<float> samples(pixels.width, pixels.height);
    invert(coefficients, *samples);
    StoreChannel<float>(*samples, pixels, 0);
}

class FFT final : public HXU::CHxOperator<IHxFFT> {
public:
    FFT() : CHxDispatchImpl(CLSID_HxFFT) {}

    HRESULT TransformArray(VARIANT numbers, VARIANT* coefficients) override
    {
        return Guarded(kIdTransformArray, [&] {
            const HXU::ArrayArgument<double> parts(numbers, 2);
            Require(parts.size() % 2 == 0, E_INVALIDARG, "The last number has no imaginary part.");

            // The standard guarantees that a complex number may be read as its two parts.
            std::vector<Complex> z(parts.size() / 2);
            std::ranges::copy(parts, reinterpret_cast<double*>(z.data()));
            z = FourierTransform(std::move(z));
            Out(coefficients) =
                HXU::MakeArray(std::span(reinterpret_cast<const double*>(z.data()), parts.size()));
        });
    }

    HRESULT Forward(hxFFTOutput output, LONG creationFlags, VARIANT source,
                    IHxImage** result) override
    {
        return Guarded(kIdForward, [&] {
            Require(output == hxfoMagnitude || output == hxfoPolar || output == hxfoComplex,
                    E_INVALIDARG);
            const api::ImageData view = ViewOf(source);
            const SourceSamples samples(view);
            // The two channels of a coefficient lie as a complex number does.
            const PixelFormat& format = output == hxfoMagnitude ? kFloatFormat
                                        : output == hxfoPolar   ? kPolarFormat
                                                                : kComplexFormat;
            const Plane target =
                NewFrame(view, samples->width, samples->height, format, creationFlags, result);
            if (output == hxfoMagnitude)
                StoreMagnitudes(*samples, target);
            else
                StoreCoefficients(*samples, output, target);
        });
    }

    HRESULT Inverse(VARIANT transform, VARIANT target, IDispatch** result) override
    {
        return Guarded(kIdInverse, [&] {
            const Plane spectrum = PlaneOf(ViewOf(transform), hxdaRead);
            Require(spectrum.format.SameLayout(kPolarFormat) ||
                        spectrum.format.SameLayout(kComplexFormat),
                    hxheWrongPixelType,
                    "The transform is no image of magnitudes and phases or of complex numbers.");
            const api::ImageData view = ViewOf(target);
            Require(view.Width() == spectrum.width && view.Height() == spectrum.height,
                    hxheSizesDiffer);
            Require(view.PixelType().Channels() == 1, hxheWrongPixelType);

            const auto complex = SamplesInPlace<const Spectrum>(spectrum, kComplexFormat);
            const bool powerOfTwo = PowerOfTwoTransform::Fits(spectrum.width, spectrum.height);
            const Inversion invert = [&](Grid<const Spectrum> coefficients, Grid<float> samples) {
                if (complex && powerOfTwo)
                    WithPowerOfTwo(spectrum.width, spectrum.height,
                                   [&](PowerOfTwoTransform& transform) {
                                       transform.InverseOfSymmetric(coefficients, samples);
                                   });
                else
                    LoadImageKernels().InverseOfSymmetric(coefficients, samples);
            };
            // A product of transforms of real images is symmetric already, and needs no copy.
            if (complex && IsConjugateSymmetric(spectrum))
                StoreInverse(*complex, view, invert);
            else
                StoreInverse(*SymmetricCoefficients(spectrum), view, invert);
            view.Commit();
            api::Dispatch::Query(target).CopyTo(result);
        });
    }

private:
    /// The coefficients of the samples, in the polar or complex form that `output` names.
    void StoreCoefficients(const Grid<const float>& samples, hxFFTOutput output,
                           const Plane& target)
    {
        const Grid<Spectrum> coefficients{target.Row<Spectrum>(0), target.width, target.height,
                                          target.width};
        // The polar form keeps the transform that it always had, bit for bit. The complex form,
        // which the correlations use, takes the faster one where it can.
        if (output == hxfoComplex && PowerOfTwoTransform::Fits(target.width, target.height))
            WithPowerOfTwo(target.width, target.height, [&](PowerOfTwoTransform& transform) {
                transform.Forward(samples, coefficients);
            });
        else
            LoadImageKernels().Transform(samples, coefficients);
        if (output == hxfoPolar)
            ToPolar(target);
    }

    /// Magnitudes, which the log-polar spectra of alignment are made of, take the faster
    /// transform too.
    void StoreMagnitudes(const Grid<const float>& samples, const Plane& target)
    {
        if (PowerOfTwoTransform::Fits(target.width, target.height)) {
            WithPowerOfTwo(target.width, target.height, [&](PowerOfTwoTransform& transform) {
                transform.ShiftedMagnitudes(samples, *SamplesInPlace<float>(target, kFloatFormat));
            });
            return;
        }
        OwnedGrid<Spectrum> coefficients(target.width, target.height);
        LoadImageKernels().Transform(samples, *coefficients);
        StoreShiftedMagnitude(*coefficients, target);
    }

    /// Gives `use` the transform of a size of powers of two. The transforms of the sizes last used
    /// are kept, with their tables and the memory that they work in: a correlation of strips
    /// uses one size for the pairs side by side and one for those above one another. Large sizes
    /// are made for the call, so that no large memory stays behind.
    template <class Use>
    void WithPowerOfTwo(int width, int height, Use&& use)
    {
        constexpr std::size_t kSizesKept = 4;
        constexpr std::size_t kLargestKept = std::size_t{16} << 20;
        const auto kept = std::ranges::find_if(powerOfTwo_, [&](const auto& transform) {
            return transform.Width() == width && transform.Height() == height;
        });
        if (kept != powerOfTwo_.end()) {
            use(*kept);
        } else if (PowerOfTwoTransform::WorkBytes(width, height) > kLargestKept) {
            PowerOfTwoTransform once(width, height);
            use(once);
        } else {
            if (powerOfTwo_.size() == kSizesKept)
                powerOfTwo_.erase(powerOfTwo_.begin());
            use(powerOfTwo_.emplace_back(width, height));
        }
    }

    std::vector<PowerOfTwoTransform> powerOfTwo_;
};

} // namespace

const HXU::ClassEntry kFFTClass{CLSID_HxFFT, u"HxImageLib.HxFFT", Allocate<FFT>};

} // namespace hx::host
