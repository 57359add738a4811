#include "platform/jpeg2000/encoder.h"

#include "platform/base/error.h"
#include "platform/jpeg2000/codec_session.h"

#include <algorithm>

namespace hx::jpeg2000 {
namespace {

/// The peak signal-to-noise ratio that a quality aims at, in decibels: from plainly blurred to
/// errors below one level in 256.
float TargetDecibels(int quality)
{
    constexpr float kLowestDecibels = 20;
    constexpr float kDecibelsPerStep = 0.35f;
    return kLowestDecibels + kDecibelsPerStep * float(quality);
}

opj_cparameters_t ParametersFor(const ImageFormat& format, std::optional<int> quality)
{
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.tcp_mct = format.channels == 3;
    // Each further resolution halves the image, which must not vanish.
    const int possible = std::bit_width(unsigned(std::min(format.width, format.height)));
    parameters.numresolution = std::min(parameters.numresolution, possible);
    if (quality) {
        parameters.irreversible = 1;
        parameters.cp_fixed_quality = 1;
        parameters.tcp_distoratio[0] = TargetDecibels(*quality);
    } else {
        parameters.cp_disto_alloc = 1;
    }
    return parameters;
}

ImagePtr CreateImage(const ImageFormat& format)
{
    opj_image_cmptparm_t component{};
    component.dx = component.dy = 1;
    component.w = format.width;
    component.h = format.height;
    component.prec = format.bits;
    std::vector components(format.channels, component);

    ImagePtr image(opj_image_create(components.size(), components.data(),
                                    format.channels == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
    Require(image, E_OUTOFMEMORY);
    image->x1 = format.width;
    image->y1 = format.height;
    return image;
}

/// A sample with more bits than the format has would spoil its neighbours too, so it is clipped.
template <class Sample>
void SplitRow(const std::uint8_t* line, const ImageFormat& format, std::size_t row,
              opj_image_t& image)
{
    const std::size_t width = format.width, pixelBytes = format.channels * sizeof(Sample);
    const std::int32_t largest = (1 << format.bits) - 1;
    for (int channel = 0; channel < format.channels; ++channel, line += sizeof(Sample)) {
        std::int32_t* samples = image.comps[channel].data + row * width;
        for (std::size_t x = 0; x < width; ++x)
            samples[x] = std::min<std::int32_t>(Load<Sample>(line + x * pixelBytes), largest);
    }
}

} // namespace

void WriteJp2(File& file, const ImageFormat& format, const EncoderOptions& options,
              const RowSource& rowAt)
{
    Require(format.width > 0 && format.height > 0 && format.bits >= 1 && format.bits <= 16 &&
                (format.channels == 1 || format.channels == 3),
            E_INVALIDARG);
    const ImagePtr image = CreateImage(format);
    const auto split = format.SampleBytes() == 1 ? SplitRow<std::uint8_t> : SplitRow<std::uint16_t>;
    for (std::int32_t y = 0; y < format.height; ++y) {
        const ByteSpan row = rowAt(y);
        Require(row.size() >= format.RowBytes(), E_INVALIDARG);
        split(row.data(), format, y, *image);
    }

    const std::size_t start = FormatJp2Header(format, options.resolution, 0).size();
    const CodecSession session(
        [&](std::uint64_t offset, MutableByteSpan bytes) { file.WriteAt(start + offset, bytes); });
    opj_cparameters_t parameters = ParametersFor(format, options.quality);
    session.Check(opj_setup_encoder(session.Codec(), &parameters, image.get()));
    session.Check(opj_start_compress(session.Codec(), image.get(), session.Stream()));
    session.Check(opj_encode(session.Codec(), session.Stream()));
    session.Check(opj_end_compress(session.Codec(), session.Stream()));
    file.WriteAt(0, FormatJp2Header(format, options.resolution, file.Size() - start));
}

} // namespace hx::jpeg2000
