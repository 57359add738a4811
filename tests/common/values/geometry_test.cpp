/*
 * Checks the rectangle and point helpers with small numbers. Right and bottom edges belong to a
 * rectangle, so a width is right - left + 1, and scaling between levels has to respect that.
 */
#include "common/values/geometry.h"

#include <gtest/gtest.h>

namespace HXU {
namespace {

using Rect = tCHxRect<LONG>;
using Scale = tCHxPoint<double>;

TEST(Geometry, RectanglesIncludeTheirEdges)
{
    // 5 + 3 - 1 = 7, and a negative size counts backwards: 5 - 2 + 1 = 4.
    EXPECT_EQ(RectFromOriginAndSize({5, 5}, {3, -2}), (Rect{5, 5, 7, 4}));
    EXPECT_TRUE(IsRectInside({0, 0, 9, 9}, tCHxRect<float>{0, 0, 9, 9.5}));
    EXPECT_FALSE(IsRectInside({5, 5, 4, 5}, Rect{0, 0, 9, 9}));

    Rect rect{0, 0, 10, 10};
    EXPECT_TRUE(ClipRect(rect, {5, 5, 20, 20}));
    EXPECT_EQ(rect, (Rect{5, 5, 10, 10}));
    // Just the origin is divided; the extents of 3 and 4 stay.
    EXPECT_EQ(DivideOrigin({10, 20, 13, 24}, {2, 4}), (tCHxRect<double>{5, 5, 8, 9}));
}

TEST(Geometry, RoundsHalvesUpwardsInDoublePrecision)
{
    // Adding 0.5 to 0.49999997f in float would give 1; in double the sum stays below 1 and rounds
    // down to 0.
    tCHxRect<float> rect{-0.5f, 0.49999997f, 1.49f, 2.5f};
    RoundRect(rect);
    EXPECT_EQ(rect, (tCHxRect<float>{0, 0, 1, 3}));
}

TEST(Geometry, PlacesPointsAgainstRectanglesAndSegments)
{
    tCHxPoint<float> point{-0.5f, 12};
    EXPECT_TRUE(ClampPointToRect(point, {0, 0, 9, 9}));
    EXPECT_TRUE(IsRectCorner(point, {0, 0, 9, 9}));
    point.x = NAN;
    EXPECT_FALSE(ClampPointToRect(point, {0, 0, 9, 9}));

    EXPECT_TRUE(IsOutsideSegment({1, 0}, {1, 5}, {1, 5}));
    EXPECT_TRUE(IsOutsideSegment({3, 2}, {0, 2}, {1, 2}));
    EXPECT_FALSE(IsOutsideSegment({1, 0}, {1, 3}, {1, 5}));
    EXPECT_FALSE(IsOutsideSegment({0, 0}, {9, 9}, {1, 1}));
}

TEST(Geometry, MapsBetweenResolutionLevels)
{
    EXPECT_EQ(RectIntToDouble({0, 0, 1023, 767}, {4, 2}), (Rect{0, 0, 255, 383}));
    // Scaled edges move into their block of four: 255 * 4 + 1 = 1021.
    EXPECT_EQ(RectDoubleToInt({0, 0, 255, 191}, {4, 4}), (Rect{1, 1, 1021, 765}));
    EXPECT_EQ(RectDoubleToInt({3, 4, 5, 6}, {1, 1}), (Rect{3, 4, 5, 6}));
    EXPECT_EQ(ScaleRectToLevel({2.7, 3.2}), (Scale{2, 3}));
    EXPECT_EQ(ScaleRectToLevel({0.9, 4}), (Scale{0, 0}));
    // 1000 / 3 leaves 333 whole pixels, so the real scale is slightly above 3.
    EXPECT_EQ(EffectiveLevelScale({3, 2}, {1000, 500}), (Scale{1000.0 / 333, 2}));
}

} // namespace
} // namespace HXU
