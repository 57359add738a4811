/*
 * Brings the lines of a file's frame into the pixels of an output image, cropped, padded or
 * sampled down to a preview. A reader asks Buffer for room, fills it and calls Commit, which
 * converts and stores the lines; Store, ReadLines and ReadRaw are loops around that pair. Buffer
 * hands out the image's own memory where file lines and output rows match, and scratch memory
 * otherwise. FileRowOf maps output rows to file rows and FirstOutputRowFrom maps back, and both
 * decide which lines are read and where they land.
 */
#include "HxStreamLib/core/frame_target.h"

#include "HxStreamLib/core/messages.h"
#include "HxStreamLib/core/pixel_conversion.h"
#include "common/pixels/sample_packing.h"
#include "platform/base/numeric.h"
#include "platform/base/sign_bits.h"
#include "platform/files/file.h"

#include <fmt/format.h>

#include <algorithm>
#include <ranges>

namespace hx::stream {

MutableByteSpan FrameTarget::Scratch::Take(std::size_t size)
{
    // The memory only grows and its old content is not carried over, so a span from an earlier
    // Take must no longer be used after a larger one.
    if (size > size_) {
        bytes_ = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        size_ = size;
    }
    return {bytes_.get(), size};
}

FrameTarget::FrameTarget(const FileLayout& file, const OutputGeometry& output,
                         MutableByteSpan pixels, RowObserver observer)
    : file_(file),
      output_(output),
      pixels_(pixels),
      observer_(std::move(observer)),
      lineBytes_(file.LineBytes()),
      outputPixelBytes_(std::size_t(output.channels) * file.SampleBytes()),
      linesFit_(!output.IsPreview() && !file.packed && !file.packRgbx && output.originX == 0 &&
                output.width == file.width && output.channels == file.channels),
      linesStay_(linesFit_ && !file.swapBytes && file.bitShift == 0 &&
                 file.colorModel != hxcmMinIsWhite)
{
    // linesFit_ says that a file line has the size and layout of an output row and can be read
    // straight into the image; linesStay_ adds that nothing but the raise of signed samples is
    // left to do there.
    if (!CanConvertChannels(file.channels, output.channels)) {
        Throw(kReadFailed,
              fmt::format("{} channels cannot be read as {}.", file.channels, output.channels));
    }
    Require(output.originX >= 0 && output.originX < file.width, E_INVALIDARG);
    Require(output.originY >= 0 && output.originY < file.height, E_INVALIDARG);
    Require(pixels.size() ==
                CheckedProduct<std::size_t>(output.width, output.height, outputPixelBytes_),
            E_INVALIDARG);

    const bool preview = output.IsPreview();
    filledColumns_ =
        std::min(output.width, preview ? output.previewWidth : file.width - output.originX);
    filledRows_ = preview ? std::min(output.height, output.previewHeight) : output.height;
    // FirstOutputRowFrom itself reads filledRows_, so the line above sets an upper bound first.
    // With a file of 100 rows, an origin of 90 and an output of 20 rows, the bound 20 becomes 10,
    // and the other 10 rows are padding.
    filledRows_ = FirstOutputRowFrom(file.height);
    ZeroPadding();
}

bool FrameTarget::Wants(std::int32_t firstRow, std::int32_t rowCount) const
{
    // A row is unwanted if no output row starts from it. In a preview of 100 rows as 10, row 10
    // gives 1 and 2 and is wanted; row 5 gives 1 and 1 and is not.
    return FirstOutputRowFrom(firstRow) < FirstOutputRowFrom(std::int64_t{firstRow} + rowCount);
}

MutableByteSpan FrameTarget::Buffer(std::int32_t firstRow, std::int32_t rowCount)
{
    Require(firstRow >= 0 && rowCount >= 1 && rowCount <= file_.height - firstRow, E_INVALIDARG,
            "The rows lie outside the frame.");
    const std::int32_t y = firstRow - output_.originY;
    const std::size_t size = rowCount * lineBytes_;
    const bool direct = linesFit_ && y >= 0 && y + rowCount <= filledRows_;
    // This has to precede Take, so that no memory is allocated for more bytes than the file can
    // give.
    Require(std::cmp_less_equal(size, file_.availableBytes), kReadFailed, "The file is too short.");
    buffer_ = direct ? pixels_.subspan(y * lineBytes_, size) : lines_.Take(size);
    bufferRow_ = firstRow;
    bufferIsOutput_ = direct;
    return buffer_;
}

void FrameTarget::Commit()
{
    if (bufferIsOutput_ && linesStay_) {
        // In one call: a call for each line costs more than the raise of its samples.
        if (IsSigned(file_.dataType))
            RaiseSignedSamples(buffer_, file_.SampleBytes(), file_.bitDepth);
        rowsDone_ += std::int32_t(buffer_.size() / lineBytes_);
        // Emptying the buffer skips the loop below, which would convert the lines a second time.
        buffer_ = {};
    }
    for (; !buffer_.empty(); buffer_ = buffer_.subspan(lineBytes_))
        StoreLine(bufferRow_++, buffer_.first(lineBytes_));
    if (observer_)
        observer_(rowsDone_);
}

void FrameTarget::Store(std::int32_t firstRow, ByteSpan lines)
{
    Require(lines.size() % lineBytes_ == 0, E_INVALIDARG);
    for (std::int32_t row = firstRow; !lines.empty(); lines = lines.subspan(lineBytes_), ++row) {
        // Rows beyond the frame are unwanted too, so surplus lines are skipped here before Buffer
        // could refuse them.
        if (!Wants(row))
            continue;
        std::ranges::copy(lines.first(lineBytes_), Buffer(row).begin());
        Commit();
    }
}

void FrameTarget::ReadLines(const LineReader& readLine)
{
    std::int32_t previous = -1;
    for (std::int32_t i = 0; i < filledRows_; ++i) {
        const auto row = std::int32_t(FileRowOf(file_.bottomUp ? filledRows_ - 1 - i : i));
        // An enlarged preview takes several output rows from one file row. They are neighbours,
        // and the first Commit has filled them all, so the row is not read again.
        if (row == std::exchange(previous, row))
            continue;
        if (!readLine(row, Buffer(row)))
            return EndEarly();
        Commit();
    }
}

void FrameTarget::ReadRaw(const File& file, std::uint64_t frameOffset)
{
    // Few enough calls to cost nothing, and runs small enough to be converted in the cache.
    constexpr std::int64_t kRunBytes = 1 << 20;
    // Preview rows may lie apart in the file, so they are read singly. Otherwise lines of 4096
    // bytes come in runs of 256, and a line longer than a run still counts as one.
    const std::int64_t longestRun =
        output_.IsPreview() ? 1 : std::max<std::int64_t>(kRunBytes / lineBytes_, 1);
    for (std::int32_t y = 0; y < filledRows_;) {
        const std::int64_t row = FileRowOf(y);
        const auto count = std::int32_t(std::min<std::int64_t>(longestRun, filledRows_ - y));
        const MutableByteSpan lines = Buffer(std::int32_t(row), count);
        if (file.ReadSomeAt(frameOffset + row * lineBytes_, lines) < lines.size())
            return EndEarly();
        Commit();
        // Skips every output row that the run has filled, which may be several in an enlarged
        // preview.
        y = FirstOutputRowFrom(row + count);
    }
}

void FrameTarget::EndEarly() const
{
    // A preview may stay incomplete, so its reader just stops; a full read throws.
    Require(output_.IsPreview(), kReadFailed, "The file ends before its last row.");
}

/// Never decreases with `y`. A preview counts its steps from the row that the file stores first.
std::int64_t FrameTarget::FileRowOf(std::int32_t y) const
{
    const std::int64_t origin = output_.originY;
    if (!output_.IsPreview())
        return origin + y;
    // The product is taken in 64 bits before the division. For 100 rows previewed as 30, output
    // row 1 is file row 3 from the top, but 99 - 93 = 6 in a bottom-up file.
    const auto step = [&](std::int64_t k) { return k * file_.height / output_.previewHeight; };
    return origin +
           (file_.bottomUp ? file_.height - 1 - step(output_.previewHeight - 1 - y) : step(y));
}

std::int32_t FrameTarget::FirstOutputRowFrom(std::int64_t row) const
{
    if (!output_.IsPreview())
        return std::int32_t(std::clamp<std::int64_t>(row - output_.originY, 0, filledRows_));
    // The binary search relies on FileRowOf never decreasing. If every filled row comes from
    // before the given one, the result is filledRows_.
    const auto rows = std::views::iota(0, filledRows_);
    const auto found =
        std::ranges::partition_point(rows, [&](std::int32_t y) { return FileRowOf(y) < row; });
    return std::int32_t(found - rows.begin());
}

MutableByteSpan FrameTarget::OutputRow(std::int32_t y) const
{
    const std::size_t size = output_.width * outputPixelBytes_;
    return pixels_.subspan(y * size, size);
}

void FrameTarget::ZeroPadding()
{
    // If the columns are filled to the full width, only the rows below the filled ones need zeros;
    // otherwise each row has a tail to clear.
    const std::int32_t firstPadded = filledColumns_ < output_.width ? 0 : filledRows_;
    for (std::int32_t y = firstPadded; y < output_.height; ++y) {
        const std::size_t filled = y < filledRows_ ? filledColumns_ * outputPixelBytes_ : 0;
        std::ranges::fill(OutputRow(y).subspan(filled), 0);
    }
}

/// Makes plain samples of a line, in place unless they have to be unpacked.
MutableByteSpan FrameTarget::ConvertLine(MutableByteSpan line)
{
    if (file_.packed) {
        const MutableByteSpan samples = unpacked_.Take(file_.LineSamples() * file_.SampleBytes());
        const SampleMode mode = ImageSampleMode(file_.bitDepth);
        UnpackSamples(samples, line, file_.LineSamples(), file_.bitDepth, mode);
        line = samples;
    }
    if (file_.packRgbx) {
        PackRgbx(line, line, file_.dataType);
        line = line.first(line.size() / 4 * 3);
    }
    // Bytes are swapped before the steps below, which compute with sample values, and signed
    // samples are raised before they are shifted or inverted.
    if (file_.swapBytes)
        SwapSampleBytes(line, file_.dataType);
    if (IsSigned(file_.dataType))
        RaiseSignedSamples(line, file_.SampleBytes(), file_.bitDepth);
    if (file_.bitShift != 0)
        ShiftSamples(line, file_.dataType, file_.bitShift);
    if (file_.colorModel == hxcmMinIsWhite)
        InvertSamples(line, file_.dataType);
    return line;
}

ByteSpan FrameTarget::PickColumns(ByteSpan line)
{
    // The line still has the file's channels here; they are converted only after the columns are
    // picked.
    const std::size_t pixelBytes = line.size() / file_.width;
    if (!output_.IsPreview())
        return line.subspan(output_.originX * pixelBytes);

    const MutableByteSpan sampled = sampled_.Take(filledColumns_ * pixelBytes);
    for (std::int64_t x = 0; x < filledColumns_; ++x) {
        // A width of 1000 previewed as 250 takes column 12 for x = 3.
        const std::int64_t column = x * file_.width / output_.previewWidth;
        std::memcpy(&sampled[x * pixelBytes], &line[column * pixelBytes], pixelBytes);
    }
    return sampled;
}

void FrameTarget::StoreLine(std::int32_t row, MutableByteSpan line)
{
    const std::int32_t first = FirstOutputRowFrom(row);
    const std::int32_t end = FirstOutputRowFrom(row + 1);
    if (first == end)
        return;
    const ByteSpan columns = PickColumns(ConvertLine(line));
    for (std::int32_t y = first; y < end; ++y) {
        const MutableByteSpan target = OutputRow(y).first(filledColumns_ * outputPixelBytes_);
        // Lines read straight into the image were converted in place and already are the output
        // row. Otherwise the same columns are written to each output row that this file row
        // serves.
        if (target.data() != columns.data())
            ConvertChannels(target, output_.channels, columns, file_.channels, file_.dataType);
    }
    rowsDone_ += end - first;
}

} // namespace hx::stream
