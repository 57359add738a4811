#pragma once

// Windows and OS/2 bitmap files.

#include "HxStreamLib/core/file_layout.h"
#include "HxStreamLib/formats/bmp/bmp_header.h"
#include "HxStreamLib/formats/bmp/bmp_rle.h"

#include <functional>

namespace hx::stream {

/// Gives grey, indices or RGB, at 8 bits a sample. Samples of fewer bits are scaled up.
class BmpDecoder {
public:
    /// Reads the header.
    explicit BmpDecoder(const std::filesystem::path& path);

    /// Describes the rows as they are decoded.
    FileLayout Layout() const;
    bool IsRunLengthCoded() const { return header_.IsRunLengthCoded(); }

    /// `row` counts from the top. Coded rows are best read in the order of the file.
    void ReadRow(std::int32_t row, MutableByteSpan line);

private:
    int Channels() const { return header_.bitCount > 8 ? 3 : 1; }
    std::int64_t MostDecodedBytes() const;
    void ReadCodedRow(std::int32_t storedRow, MutableByteSpan line);
    void ReadPlainRow(std::int32_t storedRow, MutableByteSpan line);

    CHxRasterFile file_;
    const BmpHeader header_;
    Bytes stored_;
    std::optional<BmpRleDecoder> runs_;
    std::int32_t nextCodedRow_ = 0;
};

/// Gives a row, counted from the top, with its samples packed.
using BmpRowSource = std::function<ByteSpan(std::int32_t row)>;

/// The header for RGB of 8 bits a sample, or for one channel of 1, 4 or 8. Other images throw.
/// Only pixels of 4 and 8 bits can be run-length coded.
BmpHeader BmpHeaderFor(const FileLayout& image, bool runLengthCoded);

/// Creates the file, or replaces its content.
void WriteBmp(const std::filesystem::path& path, const BmpHeader& header, BmpResolution resolution,
              const BmpRowSource& rowAt);

} // namespace hx::stream
