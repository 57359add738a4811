/*
 * Lists the classes that the host offers and hands them, with the module's settings, to the single
 * module object that ThisModule returns.
 */
#include "host/calibration/calibration.h"
#include "host/images/image_classes.h"
#include "host/objects/application.h"
#include "host/operators/operator_classes.h"
#include "host/overlays/graph_overlay.h"
#include "host/sets/set_classes.h"

namespace {

std::vector<HXU::ClassEntry> HostClasses()
{
    using namespace hx::host;
    // A class that is missing here is not passed to the module, even if its entry is defined.
    return {
        kApplicationClass,
        kSystemInfoClass,
        kSpatialCalibrationClass,
        kIntensityCalibrationClass,
        kPixelTypeClass,
        kPseudoColorClass,
        kDyeListClass,
        kLensListClass,
        kHistogramClass,
        kDisplayClass,
        kGraphOverlayClass,
        kImageSetClass,
        kImageSetsClass,
        kSetResolutionsClass,
        kImageSetTemplatesClass,
        kImageSetFilesClass,
        kImageSetLocationsClass,
        kImageSetExtentsClass,
        kFFTClass,
        kMorphoClass,
        kOperationsClass,
        kFilter3DClass,
        kEdgesClass,
        kEnhanceClass,
    };
}

} // namespace

HXU::CHxModule& HXU::ThisModule()
{
    // Built on the first call and not at load time, because C++ leaves open the order in which
    // globals of different source files, such as the class entries, are initialised.
    static CHxModule module({.classes = HostClasses(),
                             .registersOperators = false,
                             .companionLibraries = {"HxRecordLib.tlb"}});
    return module;
}
