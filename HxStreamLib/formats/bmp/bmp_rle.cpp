/*
 * Decodes and encodes the run-length codes of bitmap rows. The decoder carries out codes until one
 * ends the row, and keeps the column and the number of blank rows still due from one call to the
 * next, so rows must be taken in file order. The encoder works on packed bytes, alternating
 * between a run and the literals up to the next worthwhile run, and closes each row with an end
 * code.
 */
#include "HxStreamLib/formats/bmp/bmp_rle.h"

#include "HxStreamLib/core/messages.h"
#include "common/pixels/sample_packing.h"
#include "platform/base/byte_writer.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace hx::stream {
namespace {

/// In place of the length of a run. A code follows, or the length of a literal.
constexpr std::uint8_t kEscape = 0;
// The values are those in the file. A greater byte after the escape is the length of a literal,
// which is why a literal has at least 3 pixels.
enum Code : std::uint8_t { kEndOfRow, kEndOfBitmap, kDelta };

constexpr std::size_t kShortestLiteral = 3;
// Even, so that at 4 bits it makes 127 whole bytes.
constexpr std::size_t kLongestLiteral = 254;
constexpr std::size_t kLongestRun = 255;
/// Fewer equal bytes are not worth ending a literal for.
constexpr int kBytesWorthARun = 4;

constexpr std::string_view kOverrun = "A run lies outside its row.";

std::uint8_t NibbleOf(std::uint8_t byte, std::size_t pixel)
{
    // The pixel lands in the high half: 0xAB gives 0xA0 for even pixels and 0xB0 for odd ones.
    return static_cast<std::uint8_t>(pixel % 2 == 0 ? byte & 0xF0 : byte << 4);
}

/// Codes stretches of a packed row, which is compared byte by byte.
class RowEncoder {
public:
    RowEncoder(ByteSpan packed, std::size_t width, int bitCount)
        : packed_(packed), pixelsLeft_(width), pixelsPerByte_(8 / bitCount)
    {
    }

    ByteWriter& Encode()
    {
        while (!packed_.empty()) {
            // The first byte always belongs to the run, so each pass takes at least one byte and
            // the loop ends.
            const auto other =
                std::ranges::find_if(packed_, [&](auto b) { return b != packed_[0]; });
            PutRuns(other - packed_.begin());
            PutLiterals(BytesBeforeRun());
        }
        return out_;
    }

private:
    std::size_t BytesBeforeRun() const
    {
        int equal = 0;
        for (std::size_t i = 0; i < packed_.size(); ++i) {
            // For the bytes 1 2 7 7 7 7 the count reaches 4 at index 5, and 5 + 1 - 4 = 2 bytes go
            // before the run.
            equal = i > 0 && packed_[i] == packed_[i - 1] ? equal + 1 : 1;
            if (equal == kBytesWorthARun)
                return i + 1 - kBytesWorthARun;
        }
        return packed_.size();
    }

    std::size_t PixelsIn(std::size_t bytes) const
    {
        // The last byte of a row with an odd width holds one pixel at 4 bits: with 5 pixels left,
        // 3 bytes count as 5 and not 6.
        return std::min(bytes * pixelsPerByte_, pixelsLeft_);
    }

    ByteSpan Take(std::size_t bytes)
    {
        pixelsLeft_ -= PixelsIn(bytes);
        return std::exchange(packed_, packed_.subspan(bytes)).first(bytes);
    }

    void PutRuns(std::size_t bytes)
    {
        while (bytes > 0) {
            const std::size_t count = std::min(bytes, kLongestRun / pixelsPerByte_);
            // The count is written before Take, which lowers the pixels left that PixelsIn depends
            // on.
            out_.U8(PixelsIn(count));
            out_.U8(Take(count)[0]);
            bytes -= count;
        }
    }

    void PutLiterals(std::size_t bytes)
    {
        while (PixelsIn(bytes) >= kShortestLiteral) {
            const std::size_t count = std::min(bytes, kLongestLiteral / pixelsPerByte_);
            out_.U8(kEscape).U8(PixelsIn(count));
            // A literal is padded to an even number of bytes, which DecodeLiteral skips in turn.
            out_.Append(Take(count)).Zeros(count % 2);
            bytes -= count;
        }
        // One or two pixels are too few for a literal, so each byte becomes a run of its own. At 4
        // bits that still holds two different pixels, as a run alternates between the halves of
        // its byte.
        for (; bytes > 0; --bytes)
            PutRuns(1);
    }

    ByteSpan packed_;
    std::size_t pixelsLeft_;
    const std::size_t pixelsPerByte_;
    ByteWriter out_;
};

} // namespace

void BmpRleDecoder::DecodeRow(MutableByteSpan row)
{
    std::ranges::fill(row, 0);
    if (blankRows_ > 0) {
        --blankRows_;
        return;
    }
    while (DecodeNext(row)) {
    }
}

bool BmpRleDecoder::DecodeNext(MutableByteSpan row)
{
    if (const std::uint8_t count = file_.ReadByte(); count != kEscape) {
        DecodeRun(row, count);
        return true;
    }
    switch (const std::uint8_t code = file_.ReadByte()) {
    case kEndOfRow:
        column_ = 0;
        return false;
    case kEndOfBitmap:
        // All later rows are blank, and no more codes are read.
        blankRows_ = std::numeric_limits<std::int64_t>::max();
        return false;
    case kDelta: {
        column_ += file_.ReadByte();
        const int rows = file_.ReadByte();
        // A move down by 3 ends this row and leaves 2 blank ones. The third goes on at the column
        // kept here, which only the end of a row resets.
        blankRows_ = std::max(rows - 1, 0);
        return rows == 0;
    }
    default:
        DecodeLiteral(row, code);
        return true;
    }
}

void BmpRleDecoder::DecodeRun(MutableByteSpan row, std::size_t count)
{
    const std::uint8_t value = file_.ReadByte();
    const MutableByteSpan pixels = Advance(row, count);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = bitCount_ == 8 ? value : NibbleOf(value, i);
}

void BmpRleDecoder::DecodeLiteral(MutableByteSpan row, std::size_t count)
{
    // The longest literal, 255 bytes, takes 256 with its padding.
    std::array<std::uint8_t, 256> stored;
    const std::size_t bytes = PackedSize(count, bitCount_);
    file_.ReadBuffered(std::span(stored).first(bytes + bytes % 2));

    const MutableByteSpan pixels = Advance(row, count);
    // What lies past the end of the row is dropped at 8 bits, but is an error at 4.
    Require(bitCount_ == 8 || pixels.size() == count, kReadFailed, kOverrun);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = bitCount_ == 8 ? stored[i] : NibbleOf(stored[i / 2], i);
}

MutableByteSpan BmpRleDecoder::Advance(MutableByteSpan row, std::size_t count)
{
    // Some writers code the padding of a row too, so a run may start just at its end.
    Require(column_ <= row.size(), kReadFailed, kOverrun);
    // The column moves by the full count even if the row is shorter. In a row of 10, a run of 4
    // from column 8 gives 2 pixels and leaves column 12, so another run before the end of the row
    // throws.
    const std::size_t start = std::exchange(column_, column_ + count);
    return row.subspan(start, std::min(count, row.size() - start));
}

Bytes EncodeRleRow(ByteSpan packed, std::size_t width, int bitCount, bool isLast)
{
    RowEncoder encoder(packed, width, bitCount);
    return encoder.Encode().U8(kEscape).U8(isLast ? kEndOfBitmap : kEndOfRow).Release();
}

} // namespace hx::stream
