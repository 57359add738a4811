#pragma once

// Arithmetic on the samples of one profile.

#include "HxRegionLib/profiles/profile.h"

namespace hx::region {

/// All 0 for no values.
struct ProfileSummary {
    ProfileRange range;
    double mean = 0;
};

ProfileSummary Summarize(ProfileSpan values);

/// That of the population; 0 for no values.
double StandardDeviation(ProfileSpan values, double mean);

/// The sample that stands for any index: a closed profile wraps round, and an open one is mirrored.
/// The mirror repeats the last sample but not the first. `count` is at least 1.
size_t MapBorderIndex(int64_t index, size_t count, Closure closure);

/// Limits how far from its sample a window may start.
int64_t ClampHotspot(int64_t hotspot, size_t count);

/// `length` values from the index `first` on, which may reach beyond the ends of the profile.
std::vector<double> SampleWithBorder(ProfileSpan values, Closure closure, int64_t first,
                                     size_t length);

/// Each value less the mean of the `length` values around it. The profile is not empty.
std::vector<double> SubtractSmoothed(ProfileSpan values, Closure closure, size_t length);

/// The same curve in `count` values: interpolated when they are more, and averaged when they are
/// fewer. Neither is 0.
std::vector<double> Resample(ProfileSpan values, size_t count);

} // namespace hx::region
