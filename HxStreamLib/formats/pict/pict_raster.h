#pragma once

#include "HxStreamLib/formats/pict/pict_opcodes.h"
#include "platform/base/types.h"

namespace hx::stream {

/// Without its right and bottom edges.
struct PictRect {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

PictRect ReadPictRect(CHxRasterFile& file);

/// The resolution in which a picture's frame is measured.
inline constexpr int kPictDotsPerInch = 72;

enum class PictPacking { Bytes, None, DropPad, Words, Planes };

/// What precedes the rows of a bitmap or a pixel map. The defaults are those of a bitmap.
struct PictRaster {
    int rowBytes = 0;
    /// The pixels that are stored.
    PictRect bounds;
    PictPacking packing = PictPacking::Bytes;
    int dotsPerInchX = kPictDotsPerInch;
    int dotsPerInchY = kPictDotsPerInch;
    int pixelBits = 1;
    int components = 1;
    /// For indices of 2, 4 or 8 bits.
    std::vector<COLORREF> colors;
    /// The pixels that are drawn, and where in the picture.
    PictRect source;
    PictRect destination;

    int Channels() const { return pixelBits > 8 ? 3 : 1; }
    bool IsRunLengthCoded() const
    {
        return packing != PictPacking::None && packing != PictPacking::DropPad;
    }
};

/// Reads up to the first row. Pixels of a kind that is not decoded throw kNotSupported.
PictRaster ReadPictRaster(CHxRasterFile& file, PictVersion version, RasterOpcode opcode);

/// Decodes the rows of rasters into grey, indices scaled to 0..255, or RGB.
class PictRowReader {
public:
    /// The next row, as wide as the raster's bounds. It is valid until the next call.
    ByteSpan Read(CHxRasterFile& file, const PictRaster& raster);

private:
    void Unpack(CHxRasterFile& file, const PictRaster& raster);
    void Convert(const PictRaster& raster);

    Bytes packed_;
    Bytes stored_;
    Bytes pixels_;
};

} // namespace hx::stream
