#pragma once

#include "platform/base/error.h"

#include <cstdint>
#include <string_view>

namespace hx::stream {

/// The type of a sample in memory. A Bit takes a byte, which is 0 or 255.
enum class DataType {
    Bit,
    UnsignedChar,
    SignedChar,
    UnsignedShort,
    SignedShort,
    UnsignedLong,
    SignedLong,
    Float,
    Double,
};

/// Calls `visitor` with a zero of the C++ type that holds such a sample.
template <class Visitor>
constexpr auto VisitSampleType(DataType type, Visitor&& visitor)
{
    switch (type) {
    case DataType::Bit:
    case DataType::UnsignedChar:
        return visitor(std::uint8_t{});
    case DataType::SignedChar:
        return visitor(std::int8_t{});
    case DataType::UnsignedShort:
        return visitor(std::uint16_t{});
    case DataType::SignedShort:
        return visitor(std::int16_t{});
    case DataType::UnsignedLong:
        return visitor(std::uint32_t{});
    case DataType::SignedLong:
        return visitor(std::int32_t{});
    case DataType::Float:
        return visitor(float{});
    case DataType::Double:
        return visitor(double{});
    }
    Throw(E_INVALIDARG, "The sample type is unknown.");
}

/// The bytes of one sample.
std::int32_t GetDataTypeSize(DataType type);

/// The text of the DataTypeString property.
std::u16string_view DataTypeName(DataType type);

constexpr bool IsFloatingPoint(DataType type)
{
    return type == DataType::Float || type == DataType::Double;
}

/// Images have no such samples: they are raised by half their range as they are read.
constexpr bool IsSigned(DataType type)
{
    return type == DataType::SignedChar || type == DataType::SignedShort ||
           type == DataType::SignedLong;
}

} // namespace hx::stream
