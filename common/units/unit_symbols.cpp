#include "common/units/unit_symbols.h"

#include "platform/text/strings.h"

#include <algorithm>

namespace HXU {
namespace {

bool InCapitals(std::u16string_view text)
{
    // Letters beyond ASCII, such as the micro sign, are small letters.
    return std::ranges::none_of(text,
                                [](char16_t c) { return (c >= u'a' && c <= u'z') || c > 0x7F; });
}

} // namespace

bool SpellsSymbol(std::u16string_view text, std::u16string_view symbol)
{
    return text == symbol || (InCapitals(text) && hx::EqualsNoCase(text, symbol));
}

} // namespace HXU
