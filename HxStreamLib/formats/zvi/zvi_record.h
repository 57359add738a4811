#pragma once

#include "platform/storage/byte_stream.h"

#include <string>

namespace hx::stream {

/// Reads the fields of a ZVI record, each a type tag and a value. A field of another type than is
/// asked for, or one past the end of the record, reads as 0 or empty. An unknown tag, or a length
/// beyond the stream, throws.
class ZviRecordReader {
public:
    explicit ZviRecordReader(ByteStream record);

    std::int32_t Integer();
    double Real();
    std::u16string Text();
    Bytes Blob();
    void Skip(int fields);

private:
    /// The data of the next field if it has this tag. Other data is not even read.
    Bytes Next(std::uint16_t wantedTag);
    std::uint32_t DataSize(std::uint16_t tag);

    template <class Number>
    Number Read();

    ByteStream record_;
    std::uint64_t size_;
};

} // namespace hx::stream
