#pragma once

#include <array>
#include <bit>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];

    /// As two words: every interface of an object is looked for by comparing identifiers, and the
    /// members fill the 16 bytes, so that equal bytes are equal members.
    constexpr bool operator==(const GUID& other) const noexcept
    {
        using Words = std::array<std::uint64_t, 2>;
        const auto mine = std::bit_cast<Words>(*this);
        const auto theirs = std::bit_cast<Words>(other);
        return mine[0] == theirs[0] && mine[1] == theirs[1];
    }
    std::strong_ordering operator<=>(const GUID&) const = default;
};

static_assert(sizeof(GUID) == 16);

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr GUID GUID_NULL{};
inline constexpr IID IID_NULL{};
inline constexpr CLSID CLSID_NULL{};

namespace hx {

/// Reads "00020400-0000-0000-C000-000000000046", in either case, with or without braces.
constexpr std::optional<GUID> ParseGuid(std::string_view text)
{
    constexpr std::string_view kShape = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
    constexpr std::string_view kDigits = "0123456789abcdef0123456789ABCDEF";

    if (text.starts_with('{') && text.ends_with('}'))
        text = text.substr(1, text.size() - 2);
    if (text.size() != kShape.size())
        return std::nullopt;

    std::uint64_t halves[2] = {};
    int digitCount = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (kShape[i] == '-' && text[i] == '-')
            continue;
        const std::size_t digit = kDigits.find(text[i]);
        if (kShape[i] == '-' || digit == std::string_view::npos)
            return std::nullopt;
        std::uint64_t& half = halves[digitCount++ / 16];
        half = half << 4 | digit % 16;
    }

    GUID guid{static_cast<std::uint32_t>(halves[0] >> 32),
              static_cast<std::uint16_t>(halves[0] >> 16), static_cast<std::uint16_t>(halves[0])};
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<std::uint8_t>(halves[1] >> (56 - 8 * i));
    return guid;
}

/// An identifier written in the source; a misspelt one does not compile.
consteval GUID Guid(std::string_view text)
{
    return ParseGuid(text).value();
}

/// The registry's form: upper case, in braces.
std::string ToString(const GUID& guid);

} // namespace hx

template <>
struct std::hash<GUID> {
    std::size_t operator()(const GUID& guid) const noexcept
    {
        return std::hash<std::string_view>()({reinterpret_cast<const char*>(&guid), sizeof guid});
    }
};
