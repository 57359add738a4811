#pragma once

#include "HxRegionLib/profiles/colocalization/coloc_sums.h"

#include <functional>

namespace hx::region {

/// A value that reaches its channel's threshold is "above" it.
struct ColocThresholds {
    double first = 0;
    double second = 0;

    PixelClass Classify(double p1, double p2) const
    {
        return PixelClass((p1 >= first ? kAbove1 : 0) | (p2 >= second ? kAbove2 : 0));
    }
};

/// Whether a channel holds whole levels, so that its threshold is one too.
struct ThresholdLevels {
    bool firstWhole = true;
    bool secondWhole = true;
};

/// Bisects along the regression line of `overall` for the thresholds at which the pixels that are
/// not above both stop being correlated. `low` and `high` bound the first channel.
ColocThresholds SearchThresholds(const ColocStats& overall, double low, double high,
                                 ThresholdLevels levels,
                                 const std::function<double(ColocThresholds)>& pearsonBelow);

} // namespace hx::region
