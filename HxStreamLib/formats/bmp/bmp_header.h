#pragma once

#include "HxStreamLib/core/raster_file.h"
#include "platform/base/types.h"

#include <array>

namespace hx::stream {

enum class BmpCompression : std::uint32_t { None, Rle8, Rle4, Masks };

/// All that precedes the rows of a bitmap, whichever form of header the file has.
struct BmpHeader {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool bottomUp = true;
    int bitCount = 0;
    BmpCompression compression = BmpCompression::None;
    /// The bits of red, green and blue in a pixel of 16 or 32 bits.
    std::array<std::uint32_t, 3> masks{};
    /// One for each value of a pixel of up to 8 bits.
    std::vector<COLORREF> colors;
    std::uint32_t dataOffset = 0;

    bool IsRunLengthCoded() const
    {
        return compression == BmpCompression::Rle8 || compression == BmpCompression::Rle4;
    }
    /// The bytes of an uncompressed row, without and with its padding.
    std::int64_t RowBytes() const { return (std::int64_t{width} * bitCount + 7) / 8; }
    std::int64_t RowStride() const { return (RowBytes() + 3) / 4 * 4; }
};

/// Reads a Windows 3, OS/2 1.x or OS/2 2.x header, or that of the first image of an OS/2 array.
/// Any other file throws kInvalidSource, and pixels of a kind that is not decoded kNotSupported.
BmpHeader ReadBmpHeader(CHxRasterFile& file);

struct BmpResolution {
    std::int32_t dotsPerInchX = 0;
    std::int32_t dotsPerInchY = 0;
};

/// The Windows 3 header and the colour table, for `dataBytes` of rows that follow them bottom-up.
Bytes FormatBmpHeader(const BmpHeader& header, BmpResolution resolution, std::int64_t dataBytes);

} // namespace hx::stream
