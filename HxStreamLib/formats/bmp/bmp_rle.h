#pragma once

// The run-length codes of bitmaps, for pixels of 8 bits (RLE8) and of 4 (RLE4).

#include "HxStreamLib/core/raster_file.h"

namespace hx::stream {

/// Decodes rows in the order of the file, from its present position.
class BmpRleDecoder {
public:
    BmpRleDecoder(CHxRasterFile& file, int bitCount) : file_(file), bitCount_(bitCount) {}

    /// Gives one byte a pixel, with 4 bits in its high half. Pixels that the file skips are 0.
    void DecodeRow(MutableByteSpan row);

private:
    /// Carries out one code, and returns whether the row goes on.
    bool DecodeNext(MutableByteSpan row);
    void DecodeRun(MutableByteSpan row, std::size_t count);
    void DecodeLiteral(MutableByteSpan row, std::size_t count);
    /// The part of the next `count` pixels that lies in the row.
    MutableByteSpan Advance(MutableByteSpan row, std::size_t count);

    CHxRasterFile& file_;
    const int bitCount_;
    std::size_t column_ = 0;
    std::int64_t blankRows_ = 0;
};

/// The codes for a row of `width` packed pixels, and that which ends the row or the bitmap.
Bytes EncodeRleRow(ByteSpan packed, std::size_t width, int bitCount, bool isLast);

} // namespace hx::stream
