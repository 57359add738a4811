/*
 * Moves the read position with bounds checks; a failed move throws before the position changes.
 */
#include "platform/base/byte_reader.h"

namespace hx {

ByteReader& ByteReader::Seek(std::uint64_t position)
{
    if (position > Size())
        ThrowTruncated();
    position_ = position;
    return *this;
}

ByteReader& ByteReader::Skip(std::uint64_t count)
{
    Take(count);
    return *this;
}

std::string_view ByteReader::FixedText(std::uint64_t width)
{
    const std::string_view field = AsText(Take(width));
    // Without a NUL, find gives npos and the whole field is kept.
    return field.substr(0, field.find('\0'));
}

void ByteReader::ThrowTruncated() const
{
    Throw(truncated_, "The data ends too early.");
}

} // namespace hx
