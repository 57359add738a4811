/*
 * Pairs the text numbers from the header with their wording in one constant table, and hands that
 * table out as a span.
 */
#include "imagesets/HxImageSetFileTifLib/plugin/texts.h"

namespace hx::tifset {
namespace {

// The placeholders fix what a caller must format in, and in which order: kChannelImageText takes
// the channel before the set.
constexpr HXU::StringResource kStrings[] = {
    {kProjectNameText, u"HxImageSetFileTif"},
    {kScreenLineText, u"Screen: %s\r\n"},
    {kPlateLineText, u"Plate: %s\r\n"},
    {kPlateAcquisitionLineText, u"Plate Acquisition: %s\r\n"},
    {kSiteNumberText, u"Site #%d"},
    {kMicroscopeText, u"Microscope: "},
    {kDetectorsText, u"Detector(s):\r\n"},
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

} // namespace hx::tifset
