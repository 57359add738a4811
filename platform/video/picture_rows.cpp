/*
 * Converts rows of pixels to RGB or grey bytes. The size of the target, not of the row, decides
 * how many pixels are read, so the row must hold at least that many.
 */
#include "platform/video/picture_rows.h"

#include <algorithm>

namespace hx::video {
namespace {

struct Color {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

Color FromEntry(std::uint32_t entry)
{
    // The highest byte is dropped: 0x00FF8000 gives 255, 128 and 0.
    return {std::uint8_t(entry >> 16), std::uint8_t(entry >> 8), std::uint8_t(entry)};
}

Color From555(const std::uint8_t* pixel)
{
    constexpr int kHighFiveBits = 0xF8;
    const auto bits = Load<std::uint16_t>(pixel);
    // Each sample lands in the upper five bits of its byte: for full red, 0x7C00 >> 7 is 0xF8.
    return {std::uint8_t(bits >> 7 & kHighFiveBits), std::uint8_t(bits >> 2 & kHighFiveBits),
            std::uint8_t(bits << 3 & kHighFiveBits)};
}

template <int pixelBytes, class ColorOf>
void ConvertPixels(const std::uint8_t* row, MutableByteSpan target, ColorOf colorOf)
{
    // One or two bytes left at the end stay untouched: a target of 10 bytes takes 3 pixels.
    for (std::size_t i = 0; i + 3 <= target.size(); i += 3, row += pixelBytes) {
        const Color color = colorOf(row);
        target[i] = color.red;
        target[i + 1] = color.green;
        target[i + 2] = color.blue;
    }
}

} // namespace

void ConvertRowToRgb(PixelLayout layout, const Palette* palette, const std::uint8_t* row,
                     MutableByteSpan target)
{
    const auto fromBgr = [](const std::uint8_t* p) { return Color{p[2], p[1], p[0]}; };
    switch (layout) {
    case PixelLayout::Indexed:
        // Only this layout reads the palette, which may be null for the others.
        return ConvertPixels<1>(row, target, [=](auto* p) { return FromEntry((*palette)[*p]); });
    case PixelLayout::Rgb555:
        return ConvertPixels<2>(row, target, [](auto* p) { return From555(p); });
    case PixelLayout::Bgr:
        return ConvertPixels<3>(row, target, fromBgr);
    case PixelLayout::Bgrx:
        return ConvertPixels<4>(row, target, fromBgr);
    case PixelLayout::Rgb:
        std::copy_n(row, target.size(), target.data());
    }
}

void ConvertRowToGrey(const Palette& palette, const std::uint8_t* row, MutableByteSpan target)
{
    // Red stands for all three, which is right only for a palette that IsGrey accepts.
    std::transform(row, row + target.size(), target.data(),
                   [&](std::uint8_t index) { return FromEntry(palette[index]).red; });
}

bool IsGrey(const Palette& palette)
{
    // Covers all 256 entries, so a colour that no pixel uses still makes it false.
    return std::ranges::all_of(palette, [](std::uint32_t entry) {
        const Color color = FromEntry(entry);
        return color.red == color.green && color.green == color.blue;
    });
}

} // namespace hx::video
