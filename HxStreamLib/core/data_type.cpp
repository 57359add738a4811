/*
 * Gives the size and the name of a sample type; for an unknown type the size throws, while the
 * name is empty.
 */
#include "HxStreamLib/core/data_type.h"

namespace hx::stream {

std::int32_t GetDataTypeSize(DataType type)
{
    return VisitSampleType(type, [](auto sample) -> std::int32_t { return sizeof sample; });
}

std::u16string_view DataTypeName(DataType type)
{
    // In the order of the enumerators, which index it.
    constexpr std::u16string_view kNames[] = {
        u"Bit",           u"Unsigned Char", u"Signed Char", u"Unsigned Short", u"Signed Short",
        u"Unsigned Long", u"Signed Long",   u"Float",       u"Double",
    };
    const auto index = static_cast<std::size_t>(type);
    return index < std::size(kNames) ? kNames[index] : u"";
}

} // namespace hx::stream
