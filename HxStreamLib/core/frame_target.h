#pragma once

#include "HxStreamLib/core/file_layout.h"
#include "HxStreamLib/core/output_geometry.h"
#include "platform/base/byte_order.h"

#include <functional>
#include <memory>

namespace hx {
class File;
}

namespace hx::stream {

/// The memory of one image frame, as a decoder sees it: a place for the lines of the file's frame.
/// It unpacks, crops, pads, changes channels and samples a preview, so that no decoder has to.
///
/// Rows are the file's, counted from the top, and may come in any order and in runs of any length:
///
///     if (target.Wants(top, count)) {
///         DecodeStrip(strip, target.Buffer(top, count));
///         target.Commit();
///     }
///
/// Where the lines fit the image as they are, that buffer is the image's own memory.
class FrameTarget {
public:
    /// Fills a line with the given row; false if the file has ended before it.
    using LineReader = std::function<bool(std::int32_t row, MutableByteSpan line)>;
    /// Hears how many rows of the image are done. It may throw to cancel.
    using RowObserver = std::function<void(std::int32_t rowsDone)>;

    /// `pixels` are the rows of the output, without padding, in the sample type of the file.
    FrameTarget(const FileLayout& file, const OutputGeometry& output, MutableByteSpan pixels,
                RowObserver observer = {});

    const FileLayout& Layout() const { return file_; }
    const OutputGeometry& Output() const { return output_; }

    /// Whether any of these rows is used. Others may be left out, but need not be.
    bool Wants(std::int32_t firstRow, std::int32_t rowCount = 1) const;

    /// Room for `rowCount` lines of Layout().LineBytes() each, valid until the next call.
    MutableByteSpan Buffer(std::int32_t firstRow, std::int32_t rowCount = 1);
    /// Room for the whole frame, for a decoder that cannot work by rows.
    MutableByteSpan FrameBuffer() { return Buffer(0, file_.height); }
    /// Takes the lines of the last buffer into the image.
    void Commit();

    /// Takes whole lines from the decoder's own memory.
    void Store(std::int32_t firstRow, ByteSpan lines);

    /// Asks for each row that is used, once, in the order of the file. A file that ends early
    /// leaves a preview unfinished, and fails any other read.
    void ReadLines(const LineReader& readLine);

    /// Reads a frame whose lines lie in the file one after the other, top row first.
    void ReadRaw(const File& file, std::uint64_t frameOffset);

private:
    /// Memory that grows and is never cleared, so that only what is used is ever touched.
    class Scratch {
    public:
        MutableByteSpan Take(std::size_t size);

    private:
        std::unique_ptr<std::uint8_t[]> bytes_;
        std::size_t size_ = 0;
    };

    void EndEarly() const;
    std::int64_t FileRowOf(std::int32_t y) const;
    std::int32_t FirstOutputRowFrom(std::int64_t row) const;
    MutableByteSpan OutputRow(std::int32_t y) const;
    void ZeroPadding();
    MutableByteSpan ConvertLine(MutableByteSpan line);
    ByteSpan PickColumns(ByteSpan line);
    void StoreLine(std::int32_t row, MutableByteSpan line);

    const FileLayout file_;
    const OutputGeometry output_;
    const MutableByteSpan pixels_;
    const RowObserver observer_;

    const std::size_t lineBytes_;
    const std::size_t outputPixelBytes_;
    /// Whether a line of the file becomes a row of the image without changing size or place.
    const bool linesFit_;
    /// Whether such a line is also stored as the image holds it, so that it needs nothing more but
    /// the raise of signed samples.
    const bool linesStay_;
    /// The part of the output that the file covers.
    std::int32_t filledColumns_ = 0;
    std::int32_t filledRows_ = 0;

    Scratch lines_;
    Scratch unpacked_;
    Scratch sampled_;
    MutableByteSpan buffer_;
    std::int32_t bufferRow_ = 0;
    bool bufferIsOutput_ = false;
    std::int32_t rowsDone_ = 0;
};

} // namespace hx::stream
