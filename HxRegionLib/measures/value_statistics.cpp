/*
 * Computes descriptive statistics of a list of numbers in two passes. Survey finds the counts, the
 * sum and the extremes; the mean follows from these, and only then can the second pass add up the
 * deviations from it, which SetMoments turns into variance, skewness and kurtosis. An empty list
 * gives zeros, while a list with nothing but missing values gives ValueStatistics::Unknown.
 */
#include "HxRegionLib/measures/value_statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hx::region {
namespace {

/// The sums of the powers of the deviations from the mean.
struct Deviations {
    double absolute = 0;
    double first = 0;
    double second = 0;
    double third = 0;
    double fourth = 0;

    void Add(double deviation)
    {
        const double square = deviation * deviation;
        absolute += std::abs(deviation);
        first += deviation;
        second += square;
        third += square * deviation;
        fourth += square * square;
    }
};

/// The counts, the sum and the extremes.
ValueStatistics Survey(std::span<const double> values)
{
    // Starting both positions at the first present value keeps them valid when no comparison below
    // succeeds: in a list of nothing but +infinity, no value is less than the initial minimum.
    const auto first =
        static_cast<LONG>(std::ranges::find_if_not(values, IsNaNValue) - values.begin());
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    ValueStatistics result{
        .min = kInfinity, .max = -kInfinity, .minIndex = first, .maxIndex = first};
    for (LONG i = first; i < std::ssize(values); ++i) {
        const double value = values[i];
        if (IsNaNValue(value))
            continue;
        ++result.count;
        result.sum += value;
        // The strict comparison keeps the first of several equal extremes.
        if (value < result.min) {
            result.min = value;
            result.minIndex = i;
        }
        if (value > result.max) {
            result.max = value;
            result.maxIndex = i;
        }
    }
    result.missingCount = static_cast<LONG>(values.size()) - result.count;
    return result;
}

void SetMoments(ValueStatistics& result, const Deviations& sums)
{
    const double count = result.count;
    result.meanAbsoluteDeviation = sums.absolute / count;
    // The second term makes up for the rounding of the mean.
    const double variance = (sums.second - sums.first * sums.first / count) / count;
    // Equal values have no spread to divide by, and rounding may even give a negative one; the
    // variance and what depends on it then stay 0.
    if (variance <= 0)
        return;
    result.variance = variance;
    result.standardDeviation = std::sqrt(variance);
    result.thirdMoment = sums.third / count;
    result.skewness = result.thirdMoment / (result.standardDeviation * variance);
    result.fourthMoment = sums.fourth / count;
    result.excessKurtosis = result.fourthMoment / (variance * variance) - 3;
}

} // namespace

ValueStatistics CalcValueStatistics(std::span<const double> values)
{
    if (values.empty())
        return {};
    ValueStatistics result = Survey(values);
    if (result.count == 0)
        return ValueStatistics::Unknown(0, result.missingCount);

    result.range = result.max - result.min;
    result.mean = result.sum / result.count;
    Deviations sums;
    for (const double value : values) {
        if (!IsNaNValue(value))
            sums.Add(value - result.mean);
    }
    SetMoments(result, sums);
    return result;
}

} // namespace hx::region
