/*
 * Collects up to four digit runs from a name in one pass, so "a12b007" gives 12 and 7 with a count
 * of 2.
 */
#include "imagesets/HxImageSetFileTifLib/tiles/name_numbers.h"

#include "platform/text/strings.h"

#include <limits>

namespace hx::tifset {

NameNumbers ParseNameNumbers(std::u16string_view name)
{
    constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
    NameNumbers numbers;
    std::size_t at = 0;
    while (numbers.count < 4) {
        while (at < name.size() && !IsDigit(name[at]))
            ++at;
        if (at == name.size())
            break;
        std::int64_t value = 0;
        // Capping after each digit keeps the product within 64 bits, however long the run is.
        for (; at < name.size() && IsDigit(name[at]); ++at)
            value = std::min(value * 10 + (name[at] - u'0'), kLargest);
        numbers.values[numbers.count++] = std::int32_t(value);
    }
    return numbers;
}

} // namespace hx::tifset
