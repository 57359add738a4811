#pragma once

#include "HxRegionLib/frame/missing_value.h"
#include "platform/base/types.h"

#include <span>

namespace hx::region {

/// The moments are those of the population. All are 0 for no values.
struct ValueStatistics {
    /// How many values count, and how many are missing.
    LONG count = 0;
    LONG missingCount = 0;
    double min = 0;
    double max = 0;
    /// The first positions of the extremes.
    LONG minIndex = 0;
    LONG maxIndex = 0;
    double range = 0;
    double sum = 0;
    double mean = 0;
    double meanAbsoluteDeviation = 0;
    double variance = 0;
    double standardDeviation = 0;
    double thirdMoment = 0;
    double skewness = 0;
    double fourthMoment = 0;
    double excessKurtosis = 0;

    /// Every number is missing and every position -1.
    static constexpr ValueStatistics Unknown(LONG count, LONG missingCount)
    {
        constexpr double x = NaNValue();
        return {count, missingCount, x, x, -1, -1, x, x, x, x, x, x, x, x, x, x};
    }
};

/// Leaves out the values for which IsNaNValue holds.
ValueStatistics CalcValueStatistics(std::span<const double> values);

} // namespace hx::region
