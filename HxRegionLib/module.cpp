/*
 * Assembles the module object of the library from the table of its classes and its two sets of
 * strings. A class whose entry is not listed in Classes is not passed to the module.
 */
#include "common/module/module.h"

#include "HxRegionLib/features/classes.h"
#include "HxRegionLib/features/messages.h"
#include "HxRegionLib/frame/messages.h"
#include "HxRegionLib/measures/classes.h"
#include "HxRegionLib/profiles/classes.h"
#include "HxRegionLib/segmentation/bit_mask.h"
#include "HxRegionLib/segmentation/threshold.h"

namespace {

using namespace hx::region;

/// The object map.
std::vector<HXU::ClassEntry> Classes()
{
    // clang-format off
    return {
        kRegionsClass,
        kLinesClass,
        kPointsClass,
        kMeasuresClass,
        kThresholdClass,
        kMeasureLMClass,
        kFractalDimensionClass,
        kMeasureAnglesClass,
        kHeterogeneityClass,
        kUserMeasureClass,
        kCallUserMeasureClass,
        kFourierDescriptorClass,
        kBitMaskClass,
        kColocalizationMeasureClass,
        kColocalizationClass,
        kRefFeaturesClass,
        kFeaturesListClass,
        kLineProfilesClass,
        kMeasPtBestFitClass,
        kMeasLnBasicClass,
        kMeasPtBasicClass,
        kMeasRefBasicClass,
        kMeasRgnBasicClass,
        kProfileEdgesClass,
    };
    // clang-format on
}

} // namespace

// The module is built on the first call, not as a global, because the class entries are globals of
// other source files and the order of initialization across files is not fixed. Later calls return
// the same object.
HXU::CHxModule& HXU::ThisModule()
{
    static CHxModule module(
        {.classes = Classes(), .strings = {LibraryStrings(), FeatureStrings()}});
    return module;
}
