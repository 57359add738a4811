#pragma once

// The files that hold one frame or tile each: TIFF, bitmaps, JPEG and PNG.

#include "platform/base/byte_order.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace hx::tifset {

/// The kinds of frame file, as the description of a set stores them.
enum TileImageKind : int {
    kTileNone = -1,
    kTileTiff = 0,
    kTileBitmap = 1,
    kTileJpeg = 2,
    kTilePng = 3,
};

/// The kind that a file name's extension names, whatever its case. ".tiff" and ".jpeg" name none.
TileImageKind GetTileImageKind(std::u16string_view fileName);

/// What the header of a frame file says of its pixels.
struct TileHeader {
    std::int32_t width = 0;
    std::int32_t height = 0;
    /// 1, 3, or 4 for a bitmap whose pixels carry a fourth byte.
    std::int32_t samplesPerPixel = 1;
    /// The channels of the decoded file: 1 or 3.
    std::int32_t colourChannels = 1;
    std::int32_t bitsPerSample = 8;
    /// 1 grey, 4 RGB.
    std::int32_t pixelKind = 1;
    /// Samples that are floating-point numbers, which only TIFF files hold.
    bool floatingPoint = false;
    /// The bits of signed samples, which only TIFF files hold and which are raised as they are
    /// read; 0 for others.
    std::int32_t signedBits = 0;
};

/// Nothing when the file cannot be opened or read as `kind`, or is a TIFF file of more than one
/// page.
std::optional<TileHeader> ReadTileHeader(const std::filesystem::path& path, int kind);

class CHxBigTiffReader;

/// The header of an open TIFF file's first directory; nothing for a file of more than one page.
std::optional<TileHeader> TiffTileHeader(const CHxBigTiffReader& reader);

/// The frames of a set in the host's buffer: rows of channels x bytes per sample x width bytes.
struct TileFrame {
    std::int32_t width = 0;
    std::int32_t height = 0;
    /// 1 or 3.
    std::int32_t channels = 1;
    /// 1 or 2, in native order; 4 or 8 for floating point and wide integers.
    std::int32_t bytesPerSample = 1;
    bool floatingPoint = false;

    std::size_t RowBytes() const { return std::size_t(width) * channels * bytesPerSample; }
    std::size_t Bytes() const { return RowBytes() * std::size_t(height); }
};

/// Decodes one file into a frame, top row first. Colour goes into a one-channel frame as the
/// largest of red, green and blue. A smaller file fills the frame's top left and leaves the rest
/// black. 52009 when the file is larger than the frame or its samples are not the frame's, 52003
/// when its pixels cannot be decoded.
void DecodeTileFile(const std::filesystem::path& path, int kind, const TileFrame& frame,
                    MutableByteSpan destination);

} // namespace hx::tifset
