#pragma once

// The tables that a scan list derives from its runs.

#include "HxRegionLib/geometry/runs.h"

namespace hx::region {

/// Which feature each run belongs to.
struct RunLabels {
    std::vector<int32_t> ofRun; ///< In raster order, as the runs are.
    int32_t featureCount = 0;
};

/// Numbers the connected parts from 0 in the raster order of their first runs. Runs join across
/// rows only: where they share a column, or with `connect8` also where they touch at a corner.
RunLabels LabelRuns(const RunRows& rows, bool connect8);

/// The pixel count and the bounding box of each feature.
struct FeatureStats {
    std::vector<uint64_t> areas;
    std::vector<CHxRect> boxes;
};

FeatureStats ComputeFeatureStats(const RunRows& rows, const RunLabels& labels);

/// A second copy of the runs, ordered by feature, so that work on one feature costs nothing for
/// the others that share its rows.
class FeatureIndex {
public:
    FeatureIndex(const RunRows& rows, const RunLabels& labels, std::span<const CHxRect> boxes);

    RunRows Rows(int32_t label, const CHxRect& box) const
    {
        return {box, &rowStarts_[firstRows_[label]], runs_.data()};
    }

private:
    std::vector<uint32_t> firstRows_; ///< Per feature, into rowStarts_.
    std::vector<uint32_t> rowStarts_; ///< Per row of each feature, into runs_.
    std::vector<Run> runs_;
};

} // namespace hx::region
