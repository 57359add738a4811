#pragma once

#include "HxRegionLib/features/model/features_data.h"
#include "interfaces/HxRegionLib/measure_classes.types.h"

namespace hx::region {

/// The worst that can be said of the boundary of a region, in pixel coordinates.
HxRgnIllFormedEnum ClassifyBoundary(const CHxFeaturesData& regions, int32_t index);

} // namespace hx::region
