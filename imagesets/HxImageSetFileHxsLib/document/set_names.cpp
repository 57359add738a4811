/*
 * Maps the integer codes of the set file's attributes to their names and back through constant
 * tables, where a name's position is its code. The tables hold views of constant arrays with
 * static storage, so the names they return stay valid.
 */
#include "imagesets/HxImageSetFileHxsLib/document/set_names.h"

#include "platform/text/strings.h"

namespace hx::imagesets {
namespace {

// The order is that of SetDimensionKind, so moving an entry changes what its code means.
constexpr std::u16string_view kDimensionTypes[] = {u"Channels",    u"ZPositions", u"ScanPositions",
                                                   u"Sites",       u"TimePoints", u"UserDefined1",
                                                   u"UserDefined2"};
// Code 1 is "ScanPositions" here but "ZPositions" in kDimensionTypes, so a code of one table must
// not be looked up in the other.
constexpr std::u16string_view kActiveDimensions[] = {
    u"Channels", u"ScanPositions", u"ZPositions", u"Sites", u"TimePoints", u"User1", u"User2"};
constexpr std::u16string_view kWrapTypes[] = {u"None", u"WrapAtEnd", u"AutoReverse"};
constexpr std::u16string_view kZTypes[] = {u"None", u"AutoFocus", u"ContinuousFocus",
                                           u"ExtendedDepthOfField", u"ZStack"};
constexpr std::u16string_view kCoordinateTypes[] = {u"Cartesian", u"Polar"};

} // namespace

const NameTable kDimensionTypeNames{kDimensionTypes};
const NameTable kActiveDimensionNames{kActiveDimensions};
const NameTable kWrapTypeNames{kWrapTypes};
const NameTable kZTypeNames{kZTypes};
const NameTable kCoordinateTypeNames{kCoordinateTypes};

std::u16string_view NameTable::NameOf(int code) const
{
    if (code < 0 || std::size_t(code) >= names_.size())
        return {};
    return names_[std::size_t(code)];
}

std::optional<int> NameTable::CodeOf(std::u16string_view name) const
{
    // The first match wins.
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (EqualsNoCase(name, names_[i]))
            return int(i);
    return std::nullopt;
}

} // namespace hx::imagesets
