/*
 * Fills the conversions of a string-table text from left to right, one for each argument.
 */
#include "common/module/string_format.h"

#include "common/module/module.h"
#include "platform/base/error.h"

namespace HXU {

std::u16string HxFormatStringResource(LONG id, std::initializer_list<std::u16string_view> arguments)
{
    constexpr std::size_t kConversionLength = 2;
    const std::u16string_view resource = ThisModule().FindString(id);
    hx::Require(!resource.empty(), E_FAIL);

    std::u16string text(resource);
    std::size_t position = 0;
    for (const std::u16string_view argument : arguments) {
        position = text.find(u'%', position);
        hx::Require(position != text.npos, E_FAIL);
        // Whatever follows the '%' goes with it: "Channel %d" with "3" becomes "Channel 3".
        text.replace(position, kConversionLength, argument);
        // The search resumes behind the inserted text, so a '%' inside an argument is not filled.
        position += argument.size();
    }
    return text;
}

} // namespace HXU
