/*
 * Small helpers for raster codecs: a size bound, two palette functions and a wrapper that rethrows
 * errors with their own codes.
 */
#include "HxStreamLib/core/raster_codec.h"

#include "HxStreamLib/core/stream_format.h"
#include "platform/base/numeric.h"
#include "platform/graphics/color.h"

namespace hx::stream {

std::int64_t PlausibleBytes(std::int64_t fileSize, std::int64_t largestExpansion)
{
    constexpr std::int64_t kSmallImageBytes = 64 << 20;
    // A file of 1 MiB whose format expands at most 100 times gets a bound of 64 + 100 = 164 MiB.
    return CheckedSum(kSmallImageBytes, CheckedProduct(fileSize, largestExpansion));
}

std::vector<COLORREF> SpreadPalette(std::span<const COLORREF> colors, int bits)
{
    std::vector<COLORREF> palette(256);
    for (std::size_t sample = 0; sample < palette.size(); ++sample) {
        // With 4 bits the shift is 4, so samples 48 to 63 all take colour 3. Entries without a
        // colour keep the zero they were created with, which is black.
        if (const std::size_t index = sample >> (8 - bits); index < colors.size())
            palette[sample] = colors[index];
    }
    return palette;
}

bool IsIdentityPalette(std::span<const COLORREF> colors)
{
    for (std::size_t i = 0; i < colors.size(); ++i) {
        if (colors[i] != RGB(i, i, i))
            return false;
    }
    return true;
}

void KeepErrorCodes(const std::function<void()>& open)
{
    try {
        open();
    } catch (const Error& error) {
        throw SpecificError(error.Code(), error.Detail());
    }
}

} // namespace hx::stream
