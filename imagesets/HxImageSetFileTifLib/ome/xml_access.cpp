#include "imagesets/HxImageSetFileTifLib/ome/xml_access.h"

#include "platform/text/numbers.h"

namespace hx::tifset {

namespace {

constexpr char16_t AsciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

} // namespace

bool OmeNameIs(std::u16string_view name, std::u16string_view wanted)
{
    if (name.size() != wanted.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (AsciiLower(name[i]) != AsciiLower(wanted[i]))
            return false;
    }
    return true;
}

std::int32_t OmeInt(std::u16string_view value)
{
    return LeadingInt(value);
}

double OmeReal(std::u16string_view value)
{
    return LeadingDouble(value);
}

} // namespace hx::tifset
