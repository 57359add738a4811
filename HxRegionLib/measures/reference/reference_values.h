#pragma once

// The measurements of features against a reference, which has at least one feature. One that does
// not apply to these kinds of features is E_FAIL.

#include "HxRegionLib/features/features_impl.h"
#include "HxRegionLib/measures/reference/distance_lines.h"
#include "HxRegionLib/measures/result_features.h"
#include "interfaces/HxRegionLib/measure_ids.types.h"

namespace hx::region {

struct ReferencePair {
    const CHxFeaturesImpl& measured;
    const CHxFeaturesImpl& reference;
};

/// One calibrated distance for each measured feature; missing where there are no points to measure.
void ComputeReferenceMeasure(const ReferencePair& pair, hxMeasurementIDs id,
                             std::span<double> values);

/// The lines of the other measurements, in pixels.
std::vector<Polyline> ComputeDistancesAndGaps(const ReferencePair& pair, hxMeasurementIDs id,
                                              const DistanceLineSettings& settings);

} // namespace hx::region
