/*
 * Holds the plug-in's string table and fills in its patterns. A LifTextPattern formats a text once
 * with its first conversion left empty, then only inserts a value at that place.
 */
#include "imagesets/HxImageSetFileLifLib/plugin/lif_texts.h"

namespace hx::imagesets {
namespace {

constexpr HXU::StringResource kStrings[] = {
    {kLifProjectNameText, u"HxImageSetFileLifLib"},
    {kLifWavelengthText, u"%g nm"},
    {kLifDataSetText, u"Data set created from %s"},
    {kLifChannelText, u"Channel %d"},
    {kLifSetNumberText, u"Set %d"},
    {51080, u"Wavelength %s"},
    {51081, u"Channel %d"},
    {kLifZPositionsNameText, u"%s Z positions"},
    {kLifZPositionsDescriptionText, u"Z focus positions for %s"},
    {51087, u"Image for set '%s'"},
    {kLifChannelImageText, u"Image for channel '%s' for set '%s'"},
};

} // namespace

std::span<const HXU::StringResource> LifStrings()
{
    return kStrings;
}

// The text before the first '%' is the same in the raw and the formatted string, so its position
// holds for both: "Channel %d" gives "Channel " and 8. A text without a '%' would make With throw.
LifTextPattern::LifTextPattern(LONG id, std::optional<std::u16string_view> second)
    : rest_(second ? HXU::HxFormatStringResource(id, {u"", *second})
                   : HXU::HxFormatStringResource(id, {u""})),
      at_(HXU::ThisModule().FindString(id).find(u'%'))
{
}

std::u16string LifTextPattern::With(std::u16string_view first) const
{
    std::u16string text;
    text.reserve(rest_.size() + first.size());
    text.append(rest_, 0, at_);
    text += first;
    text.append(rest_, at_);
    return text;
}

} // namespace hx::imagesets
