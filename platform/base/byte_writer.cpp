/*
 * Grows the buffer at its end; each method returns the writer so calls can be chained.
 */
#include "platform/base/byte_writer.h"

namespace hx {

ByteWriter& ByteWriter::Append(ByteSpan bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

ByteWriter& ByteWriter::Zeros(std::size_t count)
{
    bytes_.resize(bytes_.size() + count);
    return *this;
}

ByteWriter& ByteWriter::FixedText(std::string_view text, std::size_t width)
{
    // Cut first, so that the padding count below cannot wrap under zero.
    text = text.substr(0, width);
    return Text(text).Zeros(width - text.size());
}

} // namespace hx
