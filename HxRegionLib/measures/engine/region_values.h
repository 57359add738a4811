#pragma once

#include "HxRegionLib/measures/engine/region_passes.h"
#include "interfaces/HxRegionLib/measure_ids.types.h"

namespace hx::region {

/// Stores the values of one of the engine's measurements: for each region a number, or a row of
/// fixed length. It leaves them as they are if that needs an image, or colours, and there are none.
void ComputeRegionValues(hxMeasurementIDs id, RegionPasses& passes, std::span<double> values);

} // namespace hx::region
