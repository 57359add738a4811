/*
 * Compares the names of OME elements and attributes and turns their values into numbers and text.
 * The functions keep no state: the two name overloads share one template, and the conversions rest
 * on the platform's parsers.
 */
#include "imagesets/HxImageSetFileTifLib/ome/xml_access.h"

#include "platform/text/encoding.h"
#include "platform/text/numbers.h"

#include <cmath>

namespace hx::tifset {

namespace {

template <typename Char>
constexpr Char AsciiLower(Char c)
{
    // Characters outside A to Z pass unchanged, so the bytes of a non-ASCII letter in UTF-8 must
    // match exactly.
    return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

template <typename Char>
bool SameAsciiCaseless(std::basic_string_view<Char> name, std::basic_string_view<Char> wanted)
{
    if (name.size() != wanted.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (AsciiLower(name[i]) != AsciiLower(wanted[i]))
            return false;
    }
    return true;
}

} // namespace

bool OmeNameIs(std::string_view name, std::string_view wanted)
{
    return SameAsciiCaseless(name, wanted);
}

bool OmeNameIs(std::u16string_view name, std::u16string_view wanted)
{
    return SameAsciiCaseless(name, wanted);
}

std::string_view OmeLocalName(std::string_view name)
{
    // Without a colon `find` gives npos, and npos + 1 wraps to 0, so the whole name stays;
    // "a:Image" gives "Image".
    return name.substr(name.find(':') + 1);
}

std::int32_t OmeInt(std::string_view value)
{
    return LeadingInt(value);
}

std::int32_t OmeInt(std::u16string_view value)
{
    return LeadingInt(value);
}

double OmeReal(std::string_view value)
{
    const double real = LeadingDouble(value);
    return std::isfinite(real) ? real : 0;
}

std::u16string OmeText(std::string_view value)
{
    return FromUtf8(value);
}

} // namespace hx::tifset
