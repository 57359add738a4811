#include "imagesets/common/unit_names.h"

#include "platform/text/encoding.h"
#include "platform/text/strings.h"

#include <algorithm>

namespace hx::imagesets {

std::optional<hxLengthUnit> ParseLengthUnit(std::string_view name)
{
    return HXU::FindLengthUnit(FromWindows1252(name));
}

bool MatchesAnyOf(std::string_view name, std::span<const std::string_view> names)
{
    return std::ranges::any_of(names,
                               [&](std::string_view each) { return EqualsNoCase(name, each); });
}

std::uint32_t ParseHexText(std::string_view text)
{
    constexpr std::uint32_t kInvalid = 0xFFFFFFFF;
    constexpr std::size_t kMostDigits = 8;
    if (text.size() > kMostDigits)
        return kInvalid;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (!IsHexDigit(static_cast<unsigned char>(c)))
            return kInvalid;
        const int digit = IsDigit(c) ? c - '0' : ToLower(c) - 'a' + 10;
        value = value << 4 | std::uint32_t(digit);
    }
    return value;
}

} // namespace hx::imagesets
