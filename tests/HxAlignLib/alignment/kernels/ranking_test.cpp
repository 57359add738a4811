/*
 * Checks small alignment kernels on worked examples: a power of two under a limit, shifts ordered
 * by rank, points moved by matrices, and steps between frames chained into transforms from a
 * reference frame. The tests share no state, so their order does not matter. Transformed points
 * are compared with a tolerance because sines and cosines round.
 */
#include "HxAlignLib/alignment/kernels/accumulation.h"
#include "HxAlignLib/alignment/kernels/matrix3.h"
#include "HxAlignLib/alignment/kernels/power_of_two.h"
#include "HxAlignLib/alignment/kernels/shift_ranking.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace hx::align {
namespace {

TEST(LargestPowerOfTwo, TakesTheLimitOnlyBelowThePower)
{
    const struct {
        std::int32_t n;
        // A limit of 0 means no limit. For 1000 the power is 512: a limit of 600 leaves it, but
        // 300 is returned as it stands, though it is no power of two.
        std::int32_t limit;
        std::int32_t expected;
    } kCases[] = {
        {1000, 0, 512},
        {1024, 0, 1024},
        {1000, 300, 300},
        {1000, 600, 512},
        {1, 64, -1},
        {-5, 0, -1},
        {2, 0, 2},
        {1 << 30, 0, 1 << 30},
        // Doubling past 2^30 in 32 bits would never end.
        {std::numeric_limits<std::int32_t>::max(), 0, 1 << 30},
        {std::numeric_limits<std::int32_t>::max(), 4096, 4096},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(LargestPowerOfTwo(c.n, c.limit), c.expected) << c.n << " " << c.limit;
    EXPECT_TRUE(IsPowerOfTwoOfAtLeastTwo(16384));
    EXPECT_FALSE(IsPowerOfTwoOfAtLeastTwo(500));
    EXPECT_FALSE(IsPowerOfTwoOfAtLeastTwo(1));
}

TEST(SortShiftsByRank, PutsTheHighestRankFirstAndKeepsTiesInOrder)
{
    std::vector<Shift> shifts{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
    std::vector<float> ranks{0.2f, 0.9f, 0.5f, 0.9f, std::numeric_limits<float>::quiet_NaN()};
    SortShiftsByRank(shifts, ranks);
    EXPECT_EQ(shifts, (std::vector<Shift>{{2, 2}, {4, 4}, {3, 3}, {1, 1}, {5, 5}}));
    // NaN equals nothing, itself included, so the ranks are compared without the last one.
    EXPECT_THAT(std::vector(ranks.begin(), ranks.begin() + 4),
                testing::ElementsAre(0.9f, 0.9f, 0.5f, 0.2f));
    EXPECT_TRUE(std::isnan(ranks[4]));

    std::vector<Shift> one{{7, -7}};
    std::vector<float> oneRank{0.1f};
    SortShiftsByRank(one, oneRank);
    EXPECT_EQ(one, (std::vector<Shift>{{7, -7}}));
}

TEST(Matrix3, TurnsPointsTheOtherWayThanItsAngle)
{
    const auto expectPoint = [](const Matrix3& m, Point2 in, Point2 out) {
        const Point2 p = TransformPoint(m, in);
        EXPECT_NEAR(p.x, out.x, 1e-12);
        EXPECT_NEAR(p.y, out.y, 1e-12);
    };
    EXPECT_EQ(Matrix3::Rotation(0).m, Matrix3{}.m);
    const Matrix3 quarter = Matrix3::Rotation(std::numbers::pi / 2);
    EXPECT_NEAR(quarter(0, 1), -1, 1e-15);
    EXPECT_NEAR(quarter(1, 0), 1, 1e-15);
    // The entries are those of the usual quarter turn, which times a column would take (1, 0) to
    // (0, 1). TransformPoint gives (0, -1), so an ordinary product in its place would reverse the
    // turn.
    expectPoint(quarter, {1, 0}, {0, -1});
    expectPoint(quarter, {0, 1}, {1, 0});
    expectPoint(Matrix3::Translation(5, -3), {1, 1}, {6, -2});
    expectPoint(Matrix3::Scale(2, 3), {1, 1}, {2, 3});
    // The left factor scales the translation too, 2 * 1 = 2; with the factors swapped it would
    // stay 1.
    const Matrix3 product = Multiply(Matrix3::Scale(2, 2), Matrix3::Translation(1, 1));
    EXPECT_EQ(std::pair(product(0, 2), product(1, 2)), std::pair(2.0, 2.0));
}

} // namespace
} // namespace hx::align

namespace hx::align {
namespace {

TEST(Accumulate, AddsAnglesAndShiftsAndMultipliesScalesFromTheReference)
{
    const FrameTransforms pairwise{
        {0, 1, 2, 3, 4}, {1, 2, 2, 2, 2}, {{0, 0}, {1, 2}, {3, -1}, {0, 0}, {2, 2}}};
    // Entry k is the step from frame k - 1 to frame k, so frames before the reference undo steps:
    // frame 1 gets angle -2 and scale 1/2, frame 0 gets -2 - 1 = -3 and 1/4.
    const FrameTransforms fromSecond = Accumulate(pairwise, 2);
    EXPECT_THAT(fromSecond.angles, testing::ElementsAre(-3, -2, 0, 3, 7));
    EXPECT_THAT(fromSecond.scales, testing::ElementsAre(0.25f, 0.5f, 1, 2, 4));
    EXPECT_EQ(fromSecond.shifts, (std::vector<Shift>{{-4, -1}, {-3, 1}, {0, 0}, {0, 0}, {2, 2}}));

    // A reference of -1 counts from the first frame.
    const FrameTransforms fromFirst = Accumulate(pairwise, -1);
    EXPECT_EQ(fromFirst.shifts, (std::vector<Shift>{{0, 0}, {1, 2}, {4, 1}, {4, 1}, {6, 3}}));
    EXPECT_THAT(fromFirst.scales, testing::ElementsAre(1, 2, 4, 8, 16));
}

} // namespace
} // namespace hx::align
