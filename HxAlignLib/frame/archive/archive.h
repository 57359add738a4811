#pragma once

#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"

#include <string>
#include <string_view>

namespace hx::align {

// The archive form of stored records: little-endian numbers, counts of one or three words, and
// texts with a length prefix. Running past the end throws the reader's truncation code.

/// Writes counts in the short form below 65535 and texts as 8-bit characters after one length byte,
/// or 255 and a longer length.
class ArchiveWriter {
public:
    ArchiveWriter& Count(std::uint32_t count);
    ArchiveWriter& Text(std::string_view text);
    ByteWriter& Bytes() { return out_; }
    hx::Bytes Release() { return out_.Release(); }

private:
    ByteWriter out_{ByteOrder::Little};
};

class ArchiveReader {
public:
    explicit ArchiveReader(ByteSpan bytes, HRESULT truncated = HRESULT_FROM_WIN32(ERROR_HANDLE_EOF))
        : in_(bytes, ByteOrder::Little, truncated)
    {
    }

    std::uint32_t Count();
    /// A text of 8-bit or 16-bit characters; 16-bit ones come back as Windows-1252.
    std::string Text();
    ByteReader& Bytes() { return in_; }

private:
    std::uint32_t TextLength();

    ByteReader in_;
};

} // namespace hx::align
