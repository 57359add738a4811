/*
 * Writes and reads counts and text lengths in a short field where they fit, and otherwise as an
 * escape value followed by a wider field. Writer and reader share the escape values, so both sides
 * must change together.
 */
#include "HxAlignLib/frame/archive/archive.h"

#include "platform/text/encoding.h"

namespace hx::align {
namespace {

constexpr std::uint16_t kLongCount = 0xFFFF;
constexpr std::uint8_t kLongLength = 0xFF;
constexpr std::uint16_t kWideText = 0xFFFE;

} // namespace

ArchiveWriter& ArchiveWriter::Count(std::uint32_t count)
{
    if (count < kLongCount) {
        out_.U16(std::uint16_t(count));
    } else {
        out_.U16(kLongCount);
        out_.U32(count);
    }
    return *this;
}

ArchiveWriter& ArchiveWriter::Text(std::string_view text)
{
    const std::size_t length = text.size();
    if (length < kLongLength) {
        out_.U8(std::uint8_t(length));
    } else if (length < kWideText) {
        // A text of 300 characters gets 255, then 300 as a word. Lengths from 65534 up take the
        // 32-bit form, because that word marks 16-bit text.
        out_.U8(kLongLength).U16(std::uint16_t(length));
    } else {
        out_.U8(kLongLength).U16(kLongCount).U32(std::uint32_t(length));
    }
    out_.Text(text);
    return *this;
}

std::uint32_t ArchiveReader::Count()
{
    const std::uint16_t count = in_.U16();
    return count < kLongCount ? count : in_.U32();
}

std::uint32_t ArchiveReader::TextLength()
{
    const std::uint8_t length = in_.U8();
    if (length < kLongLength)
        return length;
    const std::uint16_t word = in_.U16();
    return word == kLongCount ? in_.U32() : word;
}

std::string ArchiveReader::Text()
{
    const std::uint8_t first = in_.U8();
    if (first < kLongLength)
        return std::string(AsText(in_.Take(first)));
    const std::uint16_t word = in_.U16();
    // After this mark a whole new length prefix follows. It counts characters of two bytes, and 64
    // bits keep the doubling from overflowing.
    if (word == kWideText) {
        const std::uint64_t length = TextLength();
        return ToWindows1252(FromUtf16Le(in_.Take(length * 2)));
    }
    const std::uint32_t length = word == kLongCount ? in_.U32() : word;
    return std::string(AsText(in_.Take(length)));
}

} // namespace hx::align
