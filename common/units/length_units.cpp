/*
 * Looks up a unit by walking a fixed table and returning the first row that matches. In each row
 * the symbols are tried first, under the case rules of `SpellsSymbol`, then the names in any case.
 * Both lists are plain strings that `AnyWord` cuts at the spaces while it searches, so a new
 * spelling needs only another word in its row.
 */
#include "common/units/length_units.h"

#include "platform/text/strings.h"

namespace HXU {
namespace {

struct UnitSpellings {
    hxLengthUnit unit;
    /// With a prefix whose case counts.
    std::u16string_view symbols;
    /// Names, and abbreviations that no other unit shares in another case.
    std::u16string_view names;
};

// The micro sign U+00B5 and the Greek letter U+03BC look alike but compare unequal, so both
// spellings are listed.
constexpr UnitSpellings kUnits[] = {
    {hxluNanometer, u"nm nms", u"nanometer nanometers nanometre nanometres"},
    {hxluMicrometer, u"\u00B5m \u03BCm um ums",
     u"micron microns micrometer micrometers micrometre micrometres"},
    {hxluMillimeter, u"mm", u"millimeter millimeters millimetre millimetres"},
    {hxluCentimeter, u"cm", u"centimeter centimeters centimetre centimetres"},
    {hxluMeter, u"m", u"meter meters metre metres"},
    {hxluKilometer, u"km", u"kilometer kilometers kilometre kilometres"},
    {hxluInch, u"", u"inch inches in"},
    {hxluFoot, u"", u"foot feet ft"},
    {hxluYard, u"", u"yard yards yd"},
    {hxluMile, u"", u"mi mile miles"},
};

/// Whether any word of a list separated by spaces matches.
template <typename Matches>
bool AnyWord(std::u16string_view words, Matches matches)
{
    while (!words.empty()) {
        const std::size_t space = words.find(u' ');
        if (matches(words.substr(0, space)))
            return true;
        // The last word has no space after it, and `npos + 1` would wrap to 0 and loop forever, so
        // the whole rest is dropped instead.
        words.remove_prefix(space == words.npos ? words.size() : space + 1);
    }
    return false;
}

} // namespace

std::optional<hxLengthUnit> FindLengthUnit(std::u16string_view text)
{
    for (const auto& [unit, symbols, names] : kUnits) {
        // "MM" finds millimetres because it is all capitals, while "Mm" matches no row.
        if (AnyWord(symbols,
                    [&](std::u16string_view symbol) { return SpellsSymbol(text, symbol); }))
            return unit;
        if (AnyWord(names, [&](std::u16string_view name) { return hx::EqualsNoCase(text, name); }))
            return unit;
    }
    return std::nullopt;
}

} // namespace HXU
