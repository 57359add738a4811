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

} // namespace hx::imagesets
