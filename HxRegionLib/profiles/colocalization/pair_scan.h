#pragma once

#include "HxRegionLib/profiles/colocalization/scatter_plot.h"
#include "HxRegionLib/profiles/colocalization/thresholds.h"

namespace hx::region {

/// What one pass over the pixels does with each run of pairs.
struct PairScan {
    ColocThresholds thresholds = {};
    /// When set, the pairs within it are above both thresholds and all others above neither.
    const ScatterRegion* region = nullptr;
    /// The pairs that are above both thresholds stay out of the sums.
    bool skipColocalized = false;
    /// Counts the pairs, when set.
    ScatterPlot* plot = nullptr;
    /// A mask gets each pixel's class, and not 255 for the colocalized ones alone.
    bool maskShowsClasses = false;

    /// `mask` is null, or has a byte for each pair.
    void Add(std::span<const double> first, std::span<const double> second, ColocSums& sums,
             uint8_t* mask) const;
};

} // namespace hx::region
