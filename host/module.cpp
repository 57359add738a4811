#include "host/calibration/calibration.h"
#include "host/objects/application.h"

namespace {

std::vector<HXU::ClassEntry> HostClasses()
{
    using namespace hx::host;
    return {kApplicationClass, kSpatialCalibrationClass, kIntensityCalibrationClass};
}

} // namespace

HXU::CHxModule& HXU::ThisModule()
{
    static CHxModule module({.classes = HostClasses(),
                             .registersOperators = false,
                             .companionLibraries = {"HxRecordLib.tlb"}});
    return module;
}
