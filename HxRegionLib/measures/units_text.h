#pragma once

#include "HxRegionLib/measures/descriptor.h"
#include "interfaces/host/calibration.h"

namespace hx::region {

enum class UnitForm { Name, Abbreviation };

/// The unit of a measurement, such as "OD/mm^2". Where a calibration is null or has no unit, the
/// host's words for pixels and luminance stand in.
std::u16string BuildUnitsText(const MeasurementDescriptor& descriptor, UnitForm form,
                              const api::Calibration& spatial, const api::Calibration& intensity);

} // namespace hx::region
