/*
 * Pairs the plug-in's text numbers with their wording in a constant table, which `PluginStrings`
 * hands out as a view without copying; the %d and %s places must match the arguments given when
 * formatting.
 */
#include "imagesets/HxImageSetFileDm3Lib/plugin/dm_texts.h"

namespace hx::dm3 {
namespace {

constexpr HXU::StringResource kStrings[] = {
    {kProjectNameText, u"HxImageSetFileDm3Lib"},
    {kSetNumberText, u"Set %d"},
    {kWavelengthText, u"Wavelength %s"},
    {kChannelNumberText, u"Channel %d"},
    {kZPositionsNameText, u"%s Z positions"},
    {kZPositionsDescriptionText, u"Z focus positions for %s"},
    {kSetImageText, u"Image for set '%s'"},
    {kChannelImageText, u"Image for channel '%s' for set '%s'"},
};

} // namespace

std::span<const HXU::StringResource> PluginStrings()
{
    return kStrings;
}

} // namespace hx::dm3
