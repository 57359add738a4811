/*
 * Checks CalcValueStatistics on small samples whose results can be worked by hand, with missing
 * values, infinities and other NaNs among them.
 */
#include "HxRegionLib/measures/value_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace hx::region {
namespace {

ValueStatistics Of(const std::vector<double>& values)
{
    return CalcValueStatistics(values);
}

TEST(ValueStatistics, LeavesOutMissingValues)
{
    // The deviations from the mean are 0, -2, -2 and 4.
    const ValueStatistics s = Of({3, NaNValue(), 1, 1, 7});
    // Positions count the missing value too, so the maximum 7 is at 4. Of the two equal minima, at
    // 2 and 3, the first is reported.
    EXPECT_EQ(std::tuple(s.count, s.missingCount, s.minIndex, s.maxIndex), std::tuple(4, 1, 2, 4));
    EXPECT_EQ(std::tuple(s.min, s.max, s.range, s.sum, s.mean), std::tuple(1, 7, 6, 12, 3));
    // Moments divide by the count: (4 + 4 + 16) / 4 = 6, (-8 - 8 + 64) / 4 = 12 and (16 + 16 +
    // 256) / 4 = 72.
    EXPECT_EQ(std::tuple(s.meanAbsoluteDeviation, s.variance, s.thirdMoment, s.fourthMoment),
              std::tuple(2, 6, 12, 72));
    EXPECT_DOUBLE_EQ(s.standardDeviation, std::sqrt(6));
    EXPECT_DOUBLE_EQ(s.skewness, 2 / std::sqrt(6));
    EXPECT_DOUBLE_EQ(s.excessKurtosis, -1);
}

TEST(ValueStatistics, KeepsItsPrecisionFarFromZero)
{
    // The squares are near 1e18, where neighbouring doubles lie 128 apart, so a variance taken
    // from a sum of squares would lose the 1.25.
    EXPECT_DOUBLE_EQ(Of({1e9 + 1, 1e9 + 2, 1e9 + 3, 1e9 + 4}).variance, 1.25);
}

TEST(ValueStatistics, DegenerateSamples)
{
    EXPECT_EQ(std::tuple(Of({}).count, Of({}).mean, Of({}).minIndex), std::tuple(0, 0, 0));
    EXPECT_EQ(std::tuple(Of({5, 5}).standardDeviation, Of({5, 5}).skewness), std::tuple(0, 0));

    const ValueStatistics missing = Of({NaNValue(), NaNValue()});
    EXPECT_EQ(std::tuple(missing.count, missing.missingCount, missing.maxIndex),
              std::tuple(0, 2, -1));
    EXPECT_TRUE(IsNaNValue(missing.sum));

    const ValueStatistics infinite = Of({NaNValue(), INFINITY});
    // A search that began at infinity and took only smaller values would miss this minimum.
    EXPECT_EQ(std::tuple(infinite.min, infinite.minIndex), std::tuple(INFINITY, 1));

    // Any other NaN is a value, and spoils what it enters.
    const ValueStatistics spoilt = Of({1, -NaNValue()});
    // Only the sign tells this NaN from the missing value, and that is enough for it to be
    // counted.
    EXPECT_EQ(spoilt.count, 2);
    EXPECT_TRUE(std::isnan(spoilt.mean) && std::isnan(spoilt.standardDeviation));
}

} // namespace
} // namespace hx::region
