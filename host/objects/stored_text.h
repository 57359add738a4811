#pragma once

// A text in the host's stored forms: a 32-bit count of UTF-16 units, and those, little-endian.

#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"
#include "platform/text/encoding.h"

namespace hx::host {

inline void WriteText(ByteWriter& out, std::u16string_view text)
{
    out.U32(static_cast<std::uint32_t>(text.size())).Append(ToUtf16Le(text));
}

inline std::u16string ReadText(ByteReader& in)
{
    return FromUtf16Le(in.Take(std::uint64_t{in.U32()} * sizeof(char16_t)));
}

} // namespace hx::host
