#pragma once

#include "HxStreamLib/core/file_layout.h"
#include "HxStreamLib/formats/flat/descriptor.h"

namespace hx::stream {

/// Reads the rows of a file as a description lays them out.
class FlatReader {
public:
    /// A description that cannot be read throws E_INVALIDARG.
    FlatReader(File file, const FlatDescription& description);

    /// Describes the lines as they are delivered: words are still to be swapped and shifted.
    const FileLayout& Layout() const { return layout_; }

    void ReadRow(std::int32_t frame, std::int32_t row, MutableByteSpan line);

private:
    /// The bytes that hold a row, counted from the row's own offset.
    struct Extent {
        std::int64_t begin = 0;
        std::int64_t end = 0;
    };

    void DescribeSamples();
    void ReadPalette();
    Extent RowExtent() const;
    std::int32_t CountFrames() const;
    void ReadRgbRow(std::int64_t position, MutableByteSpan line);
    void ReadSingleChannelRow(std::int64_t position, MutableByteSpan line);

    File file_;
    const FlatDescription description_;
    /// What a sample takes in the file: 16 for 12 bits that lie in a word.
    int storedBits_ = 0;
    FileLayout layout_;
    Bytes stored_;
};

} // namespace hx::stream
