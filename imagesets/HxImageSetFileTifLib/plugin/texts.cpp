#include "imagesets/HxImageSetFileTifLib/plugin/texts.h"

namespace hx::tifset {
namespace {

constexpr HXU::StringResource kStrings[] = {
    {kProjectNameText, u"HxImageSetFileTif"},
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
