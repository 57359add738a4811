#pragma once

// What measurements do with the status flags that tell which features are selected. There must be
// one value for each feature; otherwise these fail with E_FAIL.

#include "HxRegionLib/measures/descriptor.h"
#include "HxRegionLib/measures/value_statistics.h"
#include "interfaces/HxRegionLib/features.h"

namespace hx::region {

/// For each feature, the reasons why it is not selected: its flags within hxfsfAnyNotSelected.
Variant GetExclusions(const api::Features& features);
/// Takes such an array, or one word for all features.
void SetExclusions(const api::Features& features, const Variant& exclusions);

/// Leaves selected the features that are selected and in range or, without `allInRange`, those that
/// are either. The rest become out of range, and nothing else.
void FilterByRange(const api::Features& features, std::span<const double> values, ValueRange range,
                   bool allInRange);

/// The statistics of the selected features. The positions of the extremes are feature indices.
ValueStatistics StatisticsOfSelected(const api::Features& features, std::span<const double> values);

} // namespace hx::region
