#include "interfaces/host/fft.h"
#include "common/host_access/application.h"
#include "common/objects/operator.h"
#include "common/values/arrays.h"
#include "host/images/pixel_type.h"
#include "host/operators/fourier_transform.h"
#include "host/operators/image_argument.h"
#include "host/operators/operator_classes.h"
#include "host/operators/sample_grid.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/images.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace hx::host {
namespace {

const PixelFormat kPolarFormat = {hxpsFloat, hxpcComplexPolar, 32, 2};

/// The samples of a view that has one channel.
OwnedGrid<float> ReadSource(const api::ImageData& view)
{
    const Plane pixels = PlaneOf(view, hxdaRead);
    Require(pixels.format.channels == 1, hxheWrongPixelType,
            "Only an image of one channel can be transformed.");
    OwnedGrid<float> samples(pixels.width, pixels.height);
    ReadChannel(pixels, 0, *samples);
    return samples;
}

Plane NewFrame(const api::ImageData& source, int width, int height, const PixelFormat& format,
               LONG creationFlags, IHxImage** result)
{
    const api::Image image =
        HXU::GetHostEngine(source.Image().Raw())
            .Images()
            .Add(u"", width, height, 1, Variant(MakePixelType(format).Get()), creationFlags);
    ImageModel& model = HostImage::Of(image.Raw())->Model();
    model.NotePixelsChanged();
    image.CopyTo(result);
    return model.Frames().PixelsToWrite(0);
}

/// Whether b is exactly the conjugate of a, bit for bit, so that its magnitude is a's and its
/// phase the negated phase of a.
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

/// The Cartesian coefficients of a polar transform, made conjugate symmetric:
/// (F(u, v) + conj F(-u, -v)) / 2 has as inverse the real part of the inverse of F.
OwnedGrid<Spectrum> SymmetricCoefficients(const Plane& polar)
{
    const int width = polar.width;
    const int height = polar.height;
    // Not std::polar, which may assert on a negative or NaN magnitude: a transform of any
    // numbers gives numbers, NaN where they are.
    const auto at = [&](int u, int v) {
        const float* pair = polar.Row<float>(v) + 2 * u;
        const double magnitude = pair[0];
        const double phase = pair[1];
        return std::complex<double>(magnitude * std::cos(phase), magnitude * std::sin(phase));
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
            const bool symmetric = IsExactConjugate(polar.Row<float>(v) + 2 * u,
                                                    polar.Row<float>(mirrorV) + 2 * mirrorU);
            const std::complex<double> mean =
                symmetric ? first : (first + std::conj(at(mirrorU, mirrorV))) / 2.0;
            result->Row(v)[u] = Spectrum(mean);
            result->Row(mirrorV)[mirrorU] = std::conj(Spectrum(mean));
        }
    }
    return result;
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
            Require(output == hxfoMagnitude || output == hxfoPolar, E_INVALIDARG);
            const api::ImageData view = ViewOf(source);
            const OwnedGrid<float> samples = ReadSource(view);
            const int width = samples->width;
            const int height = samples->height;
            const ImageKernels& kernels = LoadImageKernels();
            if (output == hxfoPolar) {
                // The two channels of a pixel lie as a complex number does.
                const Plane target =
                    NewFrame(view, width, height, kPolarFormat, creationFlags, result);
                kernels.Transform(*samples, {target.Row<Spectrum>(0), width, height, width});
                ToPolar(target);
                return;
            }
            OwnedGrid<Spectrum> coefficients(width, height);
            kernels.Transform(*samples, *coefficients);
            StoreShiftedMagnitude(
                *coefficients,
                NewFrame(view, width, height, {hxpsFloat, hxpcGray, 32, 1}, creationFlags, result));
        });
    }

    HRESULT Inverse(VARIANT transform, VARIANT target, IDispatch** result) override
    {
        return Guarded(kIdInverse, [&] {
            const Plane polar = PlaneOf(ViewOf(transform), hxdaRead);
            Require(polar.format.SameLayout(kPolarFormat), hxheWrongPixelType,
                    "The transform is no image of magnitudes and phases.");
            const api::ImageData view = ViewOf(target);
            Require(view.Width() == polar.width && view.Height() == polar.height, hxheSizesDiffer);
            Require(view.PixelType().Channels() == 1, hxheWrongPixelType);

            OwnedGrid<float> samples(polar.width, polar.height);
            LoadImageKernels().InverseOfSymmetric(*SymmetricCoefficients(polar), *samples);
            StoreChannel<float>(*samples, PlaneOf(view, hxdaWrite), 0);
            view.Commit();
            api::Dispatch::Query(target).CopyTo(result);
        });
    }
};

} // namespace

const HXU::ClassEntry kFFTClass{CLSID_HxFFT, u"HxImageLib.HxFFT", Allocate<FFT>};

} // namespace hx::host
