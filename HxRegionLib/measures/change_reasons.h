#pragma once

#include "interfaces/HxRegionLib/measure_types.types.h"

namespace hx::region {

/// What it means for measurements that an image, a collection of features or a calibration has
/// announced a change of this property; hxmdfNoDependencies when it means nothing.
hxMeasurementDependencyFlags DependencyOfProperty(LONG property);

} // namespace hx::region
