/*
 * Lists the compressors on offer for an image and finds the name that belongs to a code, with code
 * 0 standing for no compression.
 */
#include "HxStreamLib/formats/avi/video_compressors.h"

#include "HxStreamLib/core/texts.h"
#include "interfaces/host/image.h"
#include "interfaces/host/pixel_type.h"
#include "platform/text/strings.h"
#include "platform/video/codecs.h"

#include <bit>

namespace hx::stream {
namespace {

int BitCountOf(const VARIANT& value)
{
    constexpr int kColorBitCount = 24;
    // A value that is neither an image nor a pixel type counts as 24 bits; a grey one of 16 bits
    // gives 1 * 16 = 16.
    const auto image = api::Image::TryQuery(value);
    const api::PixelType type = image ? image.PixelType() : api::PixelType::TryQuery(value);
    return type ? type.Channels() * type.BitsPerChannel() : kColorBitCount;
}

video::FourCc WithoutDigits(video::FourCc code)
{
    auto letters = std::bit_cast<std::array<char, sizeof code>>(code);
    std::ranges::replace_if(
        letters, [](char letter) { return IsDigit(letter); }, ' ');
    return std::bit_cast<video::FourCc>(letters);
}

} // namespace

CompressionTypes GetVideoCompressors(const VARIANT& image)
{
    // Names and codes run in parallel, and the uncompressed entry stands first even if nothing can
    // compress the image.
    CompressionTypes types{{VideoCompressorName(0)}, {0}};
    if (!video::CanCompress(BitCountOf(image)))
        return types;
    for (const video::Compressor& compressor : video::Compressors()) {
        types.names.emplace_back(compressor.description);
        types.codes.push_back(static_cast<LONG>(compressor.code));
    }
    return types;
}

std::u16string VideoCompressorName(LONG code)
{
    if (code == 0)
        return HxFormatStringResource(kUncompressedText);
    const auto wanted = static_cast<video::FourCc>(code);
    const video::FourCc family = WithoutDigits(wanted);
    for (const video::Compressor& compressor : video::Compressors()) {
        // A code with digits also matches its relatives: "IV50" and "IV32" both become "IV" and
        // two blanks. A code without digits equals its family and needs an exact match.
        if (compressor.code == wanted ||
            (family != wanted && WithoutDigits(compressor.code) == family))
            return std::u16string(compressor.description);
    }
    return HxFormatStringResource(kUnknownCompressionText);
}

} // namespace hx::stream
