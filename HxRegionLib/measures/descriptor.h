#pragma once

#include "interfaces/HxRegionLib/measure_types.types.h"
#include "platform/automation/vartype.h"

#include <vector>

namespace hx::region {

/// The extents of a value, slowest first; 0 where an extent varies.
using ValueShape = std::vector<LONG>;

inline constexpr LONG kMaxValueDimensions = 4;

/// What kind of thing a measurement gives.
struct ResultForm {
    hxMeasurementResultType resultType = hxmrtNumeric;
    VARTYPE valueType = VT_R8;
    bool perFeature = true;
    /// 1 for a single result per feature, 2 for a row of them.
    int dimensions = 1;
    /// The length of a row; 0 when it varies.
    LONG columns = 0;
};

struct ValueRange {
    double min = -1.7e308;
    double max = 1.7e308;

    bool Contains(double value) const { return min <= value && value <= max; }
};

/// The powers of the two calibrated units in the unit of a value.
struct UnitExponents {
    LONG spatial = 0;
    LONG intensity = 0;
};

/// What is fixed about a measurement. The defaults describe one of which nothing is known.
struct MeasurementDescriptor {
    ResultForm form = {};
    ValueRange defaultRange = {};
    UnitExponents units = {};
    hxMeasurementDependencyFlags dependencies = hxmdfAssumedDependencies;
    hxMeasurementCategoryFlags categories = hxmcfNoCategory;
};

} // namespace hx::region
