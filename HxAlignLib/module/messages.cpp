/*
 * Holds the library's texts in one constant table and hands them out as a span, which the module
 * object receives when it is built.
 */
#include "HxAlignLib/module/messages.h"

#include "common/module/module.h"

namespace hx::align {
namespace {

// The last four rows are listed under the failure codes themselves instead of a plain text number,
// so an error and its message share one identifier. A new identifier in the header needs its row
// here as well.
constexpr HXU::StringResource kStrings[] = {
    {kTextCalculating, u"Calculate image registration..."},
    {kSuffixAligned, u"_Aligned"},
    {kTextAffineTransform, u"Affine transform"},
    {kTextTiling, u"Tiling images..."},
    {kSuffixTiled, u"_Tiled"},
    {kSuffixCorrelated, u"_Correlated"},
    {kSuffixPadded1, u"_Padded1"},
    {kSuffixPadded2, u"_Padded2"},
    {kSuffixClipped, u"_Clipped"},
    {kSuffixBestFocus, u"_BestFocus"},
    {kSuffixTopography, u"_Topo"},
    {kTextExtendedFocus, u"Calculate Extended Focus..."},
    {kTextPreprocessing, u"Preprocessing..."},
    {kTextComposite, u"Creating Composite image..."},
    {kTextFocusCalibration, u"Extended Focus Calibration"},
    {kTextMicrometre, u"micrometer"},
    {kTextMicrometreAbbreviation, u"\u00B5m"},
    {kSuffixBestFocusFrame, u"_BestFocusFrame"},
    {kNotTransforms, u"Wrong argument type. The parameter has to be an array of AFFINE_TRANSFORM."},
    {kWrongTransformCount,
     u"Wrong number of elements. The size of the array must be the same as the number of frames."},
    {kTooFewFrames, u"Not enough frames. The number of frames must be more than one."},
    {kTilesDoNotFillGrid, u"The number of frames is not corresponded to the number of tiles."},
};

} // namespace

std::span<const HXU::StringResource> LibraryStrings()
{
    // The span points into a constant with static storage, so callers may keep it.
    return kStrings;
}

} // namespace hx::align
