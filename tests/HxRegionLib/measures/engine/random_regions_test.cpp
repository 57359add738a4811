// Many regions at once, against the values of scikit-image 0.19 for the same pixels. Each
// measurement is listed once, region by region: a mix-up of regions or of their order shows too.

#include "tests/HxRegionLib/measures/engine/engine_fixture.h"

namespace hx::test {
namespace {

using testing::ElementsAreArray;
using testing::Pointwise;

using RandomRegions = EngineTest;

/// Where scikit-image has no value: one pixel has no axes, a round region no direction.
const double kNone = std::nan("");

/// A smoothed noise field of 32 x 16 above its 60th percentile.
PixelRule Field()
{
    return Drawing({
        "........################........", //
        "###.....##############..####....", //
        "#####...#############..########.", //
        "#####.##############...########.", //
        ".......####..######....######...", //
        "........###.............#####...", //
        ".........#...................###", //
        "............................####", //
        ".....#............###......#####", //
        "................#####......#####", //
        "...............######.......#...", //
        "..............#######...........", //
        "............####.#####..........", //
        "#..##.......####..#####.........", //
        "#####........###..#######.......", //
        "####...........##########.......", //
    });
}

/// Matches when the value is within `tolerance` of a given one, or that is missing.
MATCHER_P(IsNearOrUnknown, tolerance, "")
{
    const auto& [value, expected] = arg;
    return std::isnan(expected) || std::abs(value - expected) <= tolerance * std::abs(expected);
}

/// Axes point both ways.
MATCHER(IsSameDirection, "")
{
    const auto& [degrees, expected] = arg;
    const double difference = std::abs(std::fmod(degrees + 360, 180) - expected);
    return std::isnan(expected) || std::min(difference, 180 - difference) < 1e-7;
}

using Column = std::pair<hxMeasurementIDs, Numbers>;

/// Each measurement region by region, each value within a share `tolerance` of the given one.
void ExpectColumns(const api::Regions& regions, std::span<const Column> columns, double tolerance)
{
    for (const auto& [id, expected] : columns)
        EXPECT_THAT(ValuesOf(regions, id), Pointwise(IsNearOrUnknown(tolerance), expected)) << id;
}

TEST_F(RandomRegions, AgreeWithOtherTools)
{
    const api::Regions regions = RegionsOf(Field());
    const Column kColumns[] = {
        {ID_mRgnArea, {71, 13, 31, 18, 1, 59, 12}},
        {ID_mRgnPixelCentroidX,
         {13.676056338, 1.76923076923, 26.0967741935, 29.2222222222, 5, 17.9322033898,
          1.91666666667}},
        {ID_mRgnPixelCentroidY,
         {2.01408450704, 2.15384615385, 3, 7.83333333333, 8, 12.2203389831, 14.0833333333}},
        {ID_mRgnBoundingBoxWidth, {18, 5, 8, 5, 1, 13, 5}},
        {ID_mRgnBoundingBoxHeight, {7, 3, 5, 5, 1, 8, 3}},
        {ID_mRgnBoxArea, {0.563492063492, 0.866666666667, 0.775, 0.72, 1, 0.567307692308, 0.8}},
        {ID_mRgnDensity,
         {114.169014085, 106.384615385, 133.806451613, 152.5, 43, 123.033898305, 96.8333333333}},
        {ID_mRgnMinIntensity, {20, 25, 26, 26, 43, 23, 23}},
        {ID_mRgnMaxIntensity, {218, 194, 216, 218, 43, 215, 166}},
        {ID_mRgnStdDevIntensity,
         {56.9182724975, 47.3392640116, 63.2197495453, 45.733831387, 0, 57.5063640109,
          39.3675698457}},
        {ID_mRgnMassCentroidX,
         {13.7152726376, 2, 26.2567502411, 29.0779599271, 5, 17.8765670203, 2.40963855422}},
        {ID_mRgnMassCentroidY,
         {2.04860597089, 2.27982646421, 2.88886210222, 8.00801457195, 8, 12.1618680259,
          14.1669535284}},
        {ID_mRgnNumHoles, {0, 0, 0, 0, 0, 1, 0}},
        {ID_mRgnHoleArea, {0, 0, 0, 0, 0, 5, 0}},
    };
    ExpectColumns(regions, kColumns, 1e-10);

    // The ellipse takes 4/pi as 1.27324, which changes its axes by 1e-7 of their length.
    const Column kAxes[] = {
        {ID_mRgnMajorAxis,
         {16.8124764341, 5.56990481582, 7.91615119163, 5.77825066689, kNone, 11.3082481771,
          5.65824135903}},
        {ID_mRgnMinorAxis,
         {5.67460212942, 2.94731659379, 5.04433352674, 3.98164454519, kNone, 7.65195463652,
          2.8538697534}},
    };
    ExpectColumns(regions, kAxes, 1e-6);

    // The outlines run through the centres of the boundary pixels; these values are those of
    // Shapely 1.8 and NumPy for them, and good to the float vertices.
    const Column kOutlines[] = {
        {ID_mRgnPerimeter,
         {41.5563491861, 11.4142135624, 19.6568542495, 13.6568542495, 1, 32.7279220614,
          12.2426406871}},
        {ID_mRgnPolygonialArea, {51.5, 6.5, 21, 11, 0, 48.5, 5.5}},
        {ID_mRgnCentroidX,
         {13.9094372812, 1.84292450732, 26.3350376593, 29.1715728753, 5, 18.0630950891,
          1.85355339059}},
        {ID_mRgnCentroidY,
         {2.02421041969, 2.15707549268, 2.97892777974, 7.88388347648, 8, 12.3655736552,
          14.0647648852}},
        {ID_mRgnMinCaliper, {6, 2, 4, 3.53553390593, 0, 7, 2}},
        {ID_mRgnMaxCaliper,
         {17.2586207329, 4.47047853105, 7.27915170463, 4.99522166594, 0, 12.3546943309,
          4.47047853105}},
        {ID_mRgnMeanCaliper,
         {12.23945119, 3.5743659584, 5.98647594543, 4.26446268163, 0, 9.89406132458,
          3.63033835365}},
    };
    ExpectColumns(regions, kOutlines, 1e-6);

    EXPECT_THAT(ValuesOf(regions, ID_mRgnDirection),
                Pointwise(IsSameDirection(), {8.25565000546, 168.690067526, 2.35867869079,
                                              35.2487757467, kNone, 168.636284933, 8.97808257631}));
}

TEST_F(RandomRegions, JoinAtCornersWhenEightNeighboursTouch)
{
    // Three regions of four neighbours become one, and the hole of another has four neighbours.
    const api::Regions regions = RegionsOf(Field(), hxofConnect8);
    EXPECT_THAT(ValuesOf(regions, ID_mRgnArea), ElementsAreArray({120, 13, 1, 59, 12}));
    EXPECT_THAT(ValuesOf(regions, ID_mRgnNumHoles), ElementsAreArray({0, 0, 0, 1, 0}));
    EXPECT_THAT(ValuesOf(regions, ID_mRgnHoleArea), ElementsAreArray({0, 0, 0, 5, 0}));
}

} // namespace
} // namespace hx::test
