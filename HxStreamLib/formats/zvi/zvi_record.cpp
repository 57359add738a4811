/*
 * Walks through a record field by field, where the type tag decides how many bytes follow. The
 * typed readers and Skip all go through Next, which asks DataSize for the length, checks it
 * against the record and leaves the position at the next field. Callers must therefore ask for
 * fields in the order in which they are stored.
 */
#include "HxStreamLib/formats/zvi/zvi_record.h"

#include "HxStreamLib/core/messages.h"
#include "platform/text/encoding.h"
#include "platform/text/strings.h"

#include <fmt/format.h>

namespace hx::stream {
namespace {

/// They are the numbers of the Automation types, but not all have the Automation layout.
enum Tag : std::uint16_t {
    kEmpty = 0,
    kShort = 2,
    kLong = 3,
    kFloat = 4,
    kDouble = 5,
    kCurrency = 6,
    kDate = 7,
    kString = 8,
    kDispatch = 9,
    kBool = 11,
    kUnknown = 13,
    kDecimal = 14,
    kChar = 16,
    kByte = 17,
    kUnsignedShort = 18,
    kUnsignedLong = 19,
    kInt = 22,
    kUnsignedInt = 23,
    kBlob = 65,
    kStoredObject = 69,
    kArray = 0x2000,
    /// As the type of an array's elements: there are none.
    kNoElements = 0x1000,
};

template <class Number>
Number NumberIn(const Bytes& data)
{
    // Empty data stands for a missing field or one of another type, and must not reach Load, which
    // needs the bytes of a whole number.
    return data.empty() ? 0 : Load<Number>(data.data());
}

} // namespace

ZviRecordReader::ZviRecordReader(ByteStream record)
    : record_(std::move(record)), size_(record_.Size())
{
}

std::int32_t ZviRecordReader::Integer()
{
    return NumberIn<std::int32_t>(Next(kLong));
}

double ZviRecordReader::Real()
{
    return NumberIn<double>(Next(kDouble));
}

std::u16string ZviRecordReader::Text()
{
    const Bytes data = Next(kString);
    // Text may be UTF-16 or single bytes. A zero second byte marks UTF-16: "mm" is 6D 00 6D 00 in
    // the one and 6D 6D in the other.
    const bool isWide = data.size() >= 2 && data[1] == 0;
    return std::u16string(UpToNul(isWide ? FromUtf16Le(data) : FromWindows1252(AsText(data))));
}

Bytes ZviRecordReader::Blob()
{
    return Next(kBlob);
}

void ZviRecordReader::Skip(int fields)
{
    for (int i = 0; i < fields; ++i)
        Next(kEmpty);
}

template <class Number>
Number ZviRecordReader::Read()
{
    return NumberIn<Number>(record_.Read(sizeof(Number)));
}

Bytes ZviRecordReader::Next(std::uint16_t wantedTag)
{
    if (record_.Position() == size_)
        return {};
    const auto tag = Read<std::uint16_t>();
    const std::uint32_t size = DataSize(tag);
    // Taken after DataSize, which may itself read a length and so move the position. In 64 bits
    // the sum cannot wrap, even for a length near 4 GB.
    const std::uint64_t end = record_.Position() + size;
    Require(end <= size_, kInvalidSource, "A value is longer than its record.");
    if (tag == wantedTag && size > 0)
        return record_.Read(size);
    // Also reached by a field of the wanted type with no data, so the position is right for the
    // next call in each case.
    record_.Seek(end);
    return {};
}

std::uint32_t ZviRecordReader::DataSize(std::uint16_t tag)
{
    switch (tag) {
    case kEmpty:
        return 0;
    case kChar:
    case kByte:
        return 1;
    case kShort:
    case kBool:
    case kUnsignedShort:
        return 2;
    case kLong:
    case kFloat:
    case kUnsignedLong:
    case kInt:
    case kUnsignedInt:
        return 4;
    case kDouble:
    case kCurrency:
    case kDate:
        return 8;
    case kDispatch:
    case kUnknown:
    case kDecimal:
        return 16;
    case kString:
    case kBlob:
    case kStoredObject:
        return Read<std::uint32_t>();
    case kArray:
        // The element type comes first, and a length follows it unless there are no elements.
        // Reading a length in that case would swallow the start of the next field.
        return Read<std::uint16_t>() == kNoElements ? 0 : Read<std::uint32_t>();
    }
    // Without a size there is no telling where the next field starts, so reading cannot go on.
    Throw(kInvalidSource, fmt::format("A value has the unknown type {}.", tag));
}

} // namespace hx::stream
