#pragma once

// Picking the peaks of a weighted profile.

#include "HxRegionLib/profiles/profile.h"

namespace hx::region {

struct Peaks {
    /// Samples, in the order in which the scan met them.
    std::vector<int32_t> positions = {};
    double level = 0;
};

/// A peak is where the profile rises above `level` and falls back by `hysteresis` below it. It lies
/// midway between the first and the last of its highest values.
Peaks FindPeaks(ProfileSpan weights, Closure closure, double level, double hysteresis);

/// Keeps the `count` highest, and raises the level to one that parts them from the others. Of equal
/// peaks the last stay. `range` is that of the weights.
void KeepStrongest(Peaks& peaks, ProfileSpan weights, size_t count, ProfileRange range);

/// The peaks at a share of the way from the profile's mean to its maximum.
Peaks PeaksAtPercentLevel(ProfileSpan weights, Closure closure, double percent);

/// The level for a threshold that is relative to the profile's own peaks.
double RelativeLevel(ProfileSpan weights, Closure closure, double percent, double maxWeight);

struct DetectionSettings {
    /// In percent.
    double threshold = 50;
    bool absolute = false;
    int32_t minEdges = 0;
    int32_t maxEdges = 100'000;
};

/// The peaks that are edges. The level is lowered while they are too few.
Peaks DetectEdges(ProfileSpan weights, Closure closure, const DetectionSettings& settings,
                  double maxWeight);

} // namespace hx::region
