#pragma once

#include "platform/base/byte_order.h"
#include "platform/base/hresult.h"

#include <array>
#include <string_view>

inline constexpr HRESULT AVIERR_UNSUPPORTED = 0x80044065;
inline constexpr HRESULT AVIERR_BADFORMAT = 0x80044066;
inline constexpr HRESULT AVIERR_FILEREAD = 0x8004406D;
inline constexpr HRESULT AVIERR_FILEWRITE = 0x8004406E;
inline constexpr HRESULT AVIERR_FILEOPEN = 0x8004406F;
inline constexpr HRESULT AVIERR_NOCOMPRESSOR = 0x80044071;
inline constexpr HRESULT AVIERR_NODATA = 0x80044073;
inline constexpr HRESULT AVIERR_CANTCOMPRESS = 0x80044075;

namespace hx::video {

/// Four characters as a file holds them, the first in the lowest byte.
using FourCc = std::uint32_t;

constexpr FourCc MakeFourCc(std::string_view text)
{
    FourCc code = 0;
    for (int i = 3; i >= 0; --i)
        code = code << 8 | static_cast<std::uint8_t>(text[i]);
    return code;
}

inline constexpr std::size_t kPaletteSize = 256;

/// Colours 0x00RRGGBB, as in the colour table of a bitmap.
using Palette = std::array<std::uint32_t, kPaletteSize>;

/// From black to white in this many steps; the rest is black.
constexpr Palette GreyRamp(std::size_t steps = kPaletteSize)
{
    Palette ramp{};
    for (std::size_t i = 0; i < steps; ++i)
        ramp[i] = static_cast<std::uint32_t>(i * 255 / (steps - 1) * 0x010101);
    return ramp;
}

enum class PixelLayout {
    /// A byte that indexes the palette.
    Indexed,
    /// Sixteen bits: five each for blue, green and red, from the lowest up.
    Rgb555,
    Rgb,
    Bgr,
    /// The fourth byte means nothing.
    Bgrx,
};

/// A view of a frame.
struct Picture {
    int width = 0;
    int height = 0;
    PixelLayout layout = PixelLayout::Rgb;
    const std::uint8_t* topRow = nullptr;
    /// Negative if the rows lie bottom-up.
    std::ptrdiff_t stride = 0;
    /// Of an indexed picture.
    const Palette* palette = nullptr;

    const std::uint8_t* Row(int y) const { return topRow + y * stride; }
};

/// How the frames of a video stream are stored: its bitmap header.
struct FrameFormat {
    std::int32_t width = 0;
    /// Negative if uncompressed rows lie top-down.
    std::int32_t height = 0;
    std::uint16_t bitCount = 0;
    /// 0 for none.
    FourCc compression = 0;
    /// 0 stands for as many as the bits can index.
    std::uint32_t colorsUsed = 0;
    /// What follows the header: the colour table, or what a codec needs to know.
    Bytes extra;

    /// Of an uncompressed row, which is padded to four bytes.
    std::int64_t RowBytes() const { return (std::int64_t{width} * bitCount + 31) / 32 * 4; }
};

} // namespace hx::video
