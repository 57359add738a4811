/*
 * Makes names fit for a list and finds a free one when a name is taken. CleanItemName settles the
 * characters and the length, ItemNames maps a name to an index, and Unused looks its candidates up
 * there, counting up the trailing number until one is not found.
 */
#include "HxRegionLib/features/list/item_names.h"

#include <algorithm>

namespace hx::region {
namespace {

constexpr size_t kMaxNameLength = 226;

/// Leaves no half of a surrogate pair at the end.
std::u16string_view Shortened(std::u16string_view text, size_t length)
{
    if (text.size() <= length)
        return text;
    const bool splitsPair = length > 0 && (text[length] & 0xFC00) == 0xDC00;
    return text.substr(0, length - splitsPair);
}

/// The digits are counted up as text, since a name may have any number of them.
std::u16string Incremented(std::u16string_view digits)
{
    // Leading zeros go, so "Cell007" is followed by "Cell8".
    std::u16string number(TrimLeft(digits, u"0"));
    for (auto digit = number.rbegin(); digit != number.rend(); ++digit) {
        if (*digit != u'9') {
            ++*digit;
            return number;
        }
        *digit = u'0';
    }
    // Reached when no digit was below nine: "99" has become "00" and gives "100". A number that
    // already fills a whole name starts again at 1.
    return number.size() < kMaxNameLength ? u'1' + number : u"1";
}

std::u16string NextName(std::u16string_view name)
{
    const std::u16string_view stem = TrimRight(name, u"0123456789");
    const std::u16string number = Incremented(stem == name ? u"1" : name.substr(stem.size()));
    // The number stays whole and the stem gives way. The subtraction needs a number of at most 226
    // digits, which a clean name ensures.
    return std::u16string(Shortened(stem, kMaxNameLength - number.size())) + number;
}

} // namespace

std::u16string CleanItemName(std::u16string_view name)
{
    std::u16string shown(name);
    std::ranges::replace_if(
        shown, [](char16_t c) { return !IsGraphic(c); }, u' ');
    // The end is trimmed after the cut, which can lay bare a space there.
    return std::u16string(TrimRight(Shortened(TrimLeft(shown), kMaxNameLength)));
}

void ItemNames::Insert(std::u16string name, int32_t index)
{
    if (!name.empty())
        indices_.emplace(std::move(name), index);
}

std::optional<int32_t> ItemNames::Find(std::u16string_view name) const
{
    const auto found = indices_.find(name);
    return found != indices_.end() ? std::optional(found->second) : std::nullopt;
}

std::u16string ItemNames::Unused(std::u16string name) const
{
    while (Find(name))
        name = NextName(name);
    return name;
}

} // namespace hx::region
