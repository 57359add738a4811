/*
 * Checks shape measurements of regions against values worked out by hand, closed formulas, or
 * numbers from other programs. A test builds regions from a pixel rule such as a block, disc or
 * drawing, or from polygon vertices, then compares the measurements by id, one value or one list
 * at a time. The fixture's `image` is shared state: a spatial calibration set on it changes what
 * regions made earlier report, so the order of measuring and calibrating matters. Settings made on
 * a measure, such as the number of angles or the output type, must likewise come before the values
 * are read.
 */
#include "tests/HxRegionLib/measures/engine/engine_fixture.h"

#include <numbers>

namespace hx::test {
namespace {

using std::numbers::pi;
using std::numbers::sqrt2;
using testing::DoubleNear;
using testing::Each;
using testing::ElementsAre;
using testing::Pointwise;

using RegionShapes = EngineTest;

/// The tolerance for what is measured on vertices that have been converted or turned.
constexpr double kFloat = 1e-5;

// The outline runs through pixel centres, so 20 x 10 pixels give sides of 19 and 9: perimeter 2 *
// (19 + 9) = 56, area 19 * 9 = 171. The pixel area stays 200, and the centroid is 30 + 19 / 2 =
// 39.5 across and 50 + 9 / 2 = 54.5 down. Radii run from there to boundary pixel centres: the
// nearest is half a pixel aside and 4.5 up or down, the farthest is a corner. In the size count,
// 120 and 130 are 140 less the two sides.
TEST_F(RegionShapes, OfABlockFollowFromItsSides)
{
    // The axes are not 4 * sqrt(399 / 12) = 23.07 and its counterpart. With second moments 200 *
    // 399 / 12 = 6650 and 200 * 99 / 12 = 1650, the major axis is 2 * (4 / pi)^(1/4) * (6650^3 /
    // 1650)^(1/8) = 22.8365. The circularity has a wide tolerance because it rests on the greatest
    // caliper, which is taken in a limited number of directions and can fall just short of the
    // diagonal.
    ExpectValues(RegionsOf(Block(30, 50, 20, 10)),
                 {{ID_mRgnArea, 200},
                  {ID_mRgnPixelCentroidX, 39.5},
                  {ID_mRgnPixelCentroidY, 54.5},
                  {ID_mRgnBoxArea, 1},
                  {ID_mRgnBoxXY, 2},
                  {ID_mRgnPerimeter, 56},
                  {ID_mRgnPerimeter2, 56},
                  {ID_mRgnPerimeterRatio, 1, 0},
                  {ID_mRgnPolygonialArea, 171},
                  {ID_mRgnClockwise, 1},
                  {ID_mRgnLength, 19},
                  {ID_mRgnWidth, 9},
                  {ID_mRgnMajorAxis, 22.8365, 1e-4},
                  {ID_mRgnMinorAxis, 11.3753, 1e-4},
                  {ID_mRgnEllipsePerimeter, 55.258, 1e-3},
                  {ID_mRgnDirection, 0, 0},
                  {ID_mRgnRoundness, 56 * 56 / (4 * pi * 171), 1e-6},
                  {ID_mRgnCircularity, 4 * 171 / (pi * (19 * 19 + 9 * 9)), 2e-3},
                  {ID_mRgnMaxRadius, std::hypot(9.5, 4.5)},
                  {ID_mRgnMinRadius, std::hypot(0.5, 4.5)},
                  {ID_mRgnRadiusRatio, std::hypot(9.5, 4.5) / std::hypot(0.5, 4.5)},
                  {ID_mRgnMaxDiameter, std::hypot(19, 9)},
                  {ID_mRgnMinDiameter, std::hypot(1, 9)},
                  {ID_mRgnPerAreaPcnt, 100 * 200 / (140 * 140.0)},
                  {ID_mRgnSizeCount, 120 * 130 / (140 * 140.0)},
                  {ID_mRgnClassNumber, 0}});
}

// The values are those of scikit-image 0.19, SciPy and NumPy.
TEST_F(RegionShapes, OfABlobAgreeWithOtherTools)
{
    // The values must not depend on whether the regions are kept in the default form or as a
    // union, so both forms face the same list.
    for (const hxOptionFlags form : {hxofNoFlags, hxofKeepRegionsAsUnion}) {
        ExpectValues(RegionsOf(Blob(), form), {{ID_mRgnAreaUncalib, 93},
                                               {ID_mRgnPixelCentroidX, 9.333333333333334},
                                               {ID_mRgnPixelCentroidY, 5.473118279569892},
                                               {ID_mRgnBoundingBoxWidth, 16},
                                               {ID_mRgnBoundingBoxHeight, 10},
                                               {ID_mRgnBoxArea, 0.58125},
                                               {ID_mRgnAspect, 1.8458468566832718},
                                               {ID_mRgnMajorAxis, 15.305821, 1e-5},
                                               {ID_mRgnMinorAxis, 8.292032, 1e-5},
                                               {ID_mRgnDirection, -16.86839922837852},
                                               {ID_mRgnNumHoles, 2},
                                               {ID_mRgnHoleArea, 5},
                                               {ID_mRgnHoleAreaRatio, 93.0 / 98},
                                               {ID_mRgnConvexPerimeter, 37.57164411759898},
                                               {ID_mRgnMaxRadius, 7.8172338820046425},
                                               {ID_mRgnLength, 15.22512986776469, kFloat},
                                               {ID_mRgnWidth, 8.902938375996797, kFloat},
                                               {ID_mRgnMinCaliper, 8.3260105463866, kFloat},
                                               {ID_mRgnMaxCaliper, 15.297050172096842, kFloat},
                                               {ID_mRgnMeanCaliper, 11.952400398233348, kFloat}});
    }
}

// The values are those of scikit-image 0.19, in pixels whatever the calibration.
TEST_F(RegionShapes, EquivalentEllipsesAgreeWithOtherTools)
{
    // The blob is made before the calibration is set. The scales 2 and 5 are unequal on purpose:
    // if they leaked into the ellipse, its centre, axes and angle would all change, and not just
    // by a common factor.
    const api::Regions blob = RegionsOf(Blob());
    image.SetSpatialCalibration(Calibration(2, 5));
    // The five elements have to exist before the call, since GetEllipse writes into them by
    // reference: centre x and y, major and minor axis, then the angle.
    Numbers ellipse(5);
    api::Regions::Query(MeasureOf(blob, ID_mrRgnEquivEllipseAsRegions).Get(u"value"))
        .GetEllipse(0, ellipse[0], ellipse[1], ellipse[2], ellipse[3], ellipse[4]);
    // The angle is expected between 0 and 360, so the direction of -16.87 degrees that
    // ID_mRgnDirection reports for this blob appears here as 343.13.
    EXPECT_THAT(ellipse,
                Pointwise(DoubleNear(1e-5), Numbers{9.333333333333334, 5.473118279569892, 15.305821,
                                                    8.292032, 360 - 16.86839922837852}));
}

// The values are those of NumPy, with the smoothed and the turned vertices in float32.
TEST_F(RegionShapes, RoundTheirVerticesToFloats)
{
    // Near 4000, neighbouring float32 values lie 2^-12, about 0.00024, apart, so turned vertices
    // lose digits that they keep near the origin. The length becomes 15.22509765625 where the
    // unmoved blob has 15.22513, and the greatest caliper 15.296875 instead of 15.29705. A change
    // to double arithmetic in these steps would show up here.
    const api::Regions far = RegionsOf(Blob());
    far.Move(4000, 3000);
    ExpectValues(far, {{ID_mRgnPerimeter, 37.712518016677045},
                       {ID_mRgnLength, 15.22509765625},
                       {ID_mRgnMaxCaliper, 15.296875}});
}

// Degenerate regions must give finite, agreed values where the plain formulas would give zero or
// divide by it. A single pixel has an outline of length 0 and no area, yet its perimeter is 1, its
// axes are 1, and its roundness and circularity are 0.
TEST_F(RegionShapes, OfTinyAndThinRegionsStayReasonable)
{
    // The bar's outline goes 99 steps out and 99 back, 198 in all, and encloses nothing, so it
    // does not count as clockwise; its minor axis is held at 1. The diagonal has 37 pixels and so
    // 36 steps of sqrt2. The frame's ID_mRgnPerimeter is the outer outline alone, 2 * (4 + 3) =
    // 14, while ID_mRgnPerimeter2 adds the one around the hole: 6 straight steps and 4 diagonal
    // ones.
    const RegionCase kCases[] = {
        {"pixel",
         Block(5, 5, 1, 1),
         {{ID_mRgnPerimeter, 1},
          {ID_mRgnPerimeterUncalib, 0},
          {ID_mRgnPerimeter2, 0},
          {ID_mRgnPerimeterRatio, 1},
          {ID_mRgnMajorAxis, 1},
          {ID_mRgnMinorAxis, 1},
          {ID_mRgnMaxRadius, 0.5},
          {ID_mRgnRoundness, 0},
          {ID_mRgnCircularity, 0},
          {ID_mRgnNumEndPoints, 0}}},
        {"bar",
         Block(5, 5, 100, 1),
         {{ID_mRgnMajorAxis, 4 * std::sqrt(9999.0 / 12)},
          {ID_mRgnMinorAxis, 1},
          {ID_mRgnPerimeter, 198},
          {ID_mRgnPerimeter2, 198},
          {ID_mRgnClockwise, 0}}},
        {"diagonal",
         [](int x, int y) { return x == y + 3 && y < 37; },
         {{ID_mRgnMajorAxis, 4 * std::sqrt(2 * (37 * 37 - 1) / 12.0)},
          {ID_mRgnDirection, -45},
          {ID_mRgnLength, 36 * sqrt2, kFloat},
          {ID_mRgnWidth, 0, kFloat}}},
        {"upright", Block(7, 3, 3, 31), {{ID_mRgnDirection, -90}}},
        {"diamond", Drawing({".#.", "###", ".#."}), {{ID_mRgnPerimeter2, 4 * 1.414}}},
        {"frame",
         Drawing({"#####", "#...#", "#...#", "#####"}),
         {{ID_mRgnPerimeter, 14}, {ID_mRgnPerimeter2, 14 + 6 + 4 * 1.414}}},
    };
    // Neighbours at corners must join here: the diagonal touches at corners only and would
    // otherwise fall apart into 37 regions.
    ExpectEach(kCases, hxofConnect8);
}

// The directions are NumPy's half atan2(2 mu11, mu20 - mu02), turned clockwise; the calipers are
// the extents of the pixel centres along those axes, and the pixel perimeters the lengths of the
// outline through the centres, counted in the 2 x 2 windows of the pixels by a separate program.
TEST_F(RegionShapes, OfSmallRegionsHaveTheDirectionOfTheirMomentsAndTheirOutline)
{
    // ID_mRgnPerimeter2 counts a diagonal step as 1.414, not as sqrt2. The lengths and widths in
    // the table do use sqrt2, so the two constants are not interchangeable.
    constexpr double d = 1.414;
    // Example for the direction: "L open down and right" has pixels (0, 0), (1, 0) and (0, 1), so
    // mu11 = -1/9 and mu20 = mu02. Half of atan2(-2/9, 0) is -45 degrees, and with y pointing down
    // the sign flips to 45. Its outline is two straight steps and one diagonal, 2 + d. NAN in
    // perimeter4 marks shapes whose pixels touch at corners only and so do not form one region of
    // four neighbours.
    const struct {
        const char* name;
        std::vector<std::string_view> rows;
        double direction, length, width, perimeter8, perimeter4;
    } kCases[] = {
        {"upright domino", {"#", "#"}, -90, 1, 0, 2, 2},
        {"level domino", {"##"}, 0, 1, 0, 2, 2},
        {"falling pair", {"#.", ".#"}, -45, sqrt2, 0, 2 * d, NAN},
        {"rising pair", {".#", "#."}, 45, sqrt2, 0, 2 * d, NAN},
        {"falling line", {"#..", ".#.", "..#"}, -45, 2 * sqrt2, 0, 4 * d, NAN},
        {"L open down and right", {"##", "#."}, 45, sqrt2, sqrt2 / 2, 2 + d, 2 + d},
        {"L open down and left", {"##", ".#"}, -45, sqrt2, sqrt2 / 2, 2 + d, 2 + d},
        {"L open up and left", {".#", "##"}, 45, sqrt2, sqrt2 / 2, 2 + d, 2 + d},
        {"L open up and right", {"#.", "##"}, -45, sqrt2, sqrt2 / 2, 2 + d, 2 + d},
        {"checkerboard", {"#.#.#", ".#.#.", "#.#.#", ".#.#.", "#.#.#"}, 0, 4, 4, 32 * d, NAN},
        {"pixel", {"#"}, 0, 0, 0, 0, 0},
    };
    for (const auto& shape : kCases) {
        // Names the shape in a failure message, which would otherwise show only the values.
        SCOPED_TRACE(shape.name);
        const PixelRule pixels = Drawing(shape.rows);
        ExpectValues(RegionsOf(pixels, hxofConnect8), {{ID_mRgnDirection, shape.direction},
                                                       {ID_mRgnLength, shape.length, kFloat},
                                                       {ID_mRgnWidth, shape.width, kFloat},
                                                       {ID_mRgnPerimeter2, shape.perimeter8}});
        // The test for NaN has to come first: a shape without a value here splits into several
        // regions, and the single expected value per measurement would no longer fit.
        if (!std::isnan(shape.perimeter4))
            ExpectValues(RegionsOf(pixels), {{ID_mRgnDirection, shape.direction},
                                             {ID_mRgnPerimeter2, shape.perimeter4}});
    }

    // A short line is no longer than its pixels; one pixel has its width as convex perimeter.
    ExpectValues(RegionsOf(Block(5, 5, 5, 1)), {{ID_mRgnMaxRadius, 2.5}, {ID_mRgnMaxDiameter, 5}});
    ExpectValues(RegionsOf(Block(5, 5, 1, 1)), {{ID_mRgnConvexPerimeter, 1}});

    // The outline of 8-connected pixels passes the corner of the pinch there and back, and that of
    // 4-connected ones not at all.
    const PixelRule pinch = Drawing({"####", "#..#", "##.#", "..##"});
    // The pinch is the diagonal between the pixels at (1, 2) and (2, 3). The ring stays one region
    // with four neighbours too, because its two ends are joined the long way round through the top
    // row and the right column. The two perimeters therefore differ by exactly 2 * d, the diagonal
    // counted once in either direction.
    for (const auto& [form, perimeter] :
         {std::pair(hxofConnect8, 12 + 6 * d), std::pair(hxofNoFlags, 12 + 4 * d)})
        ExpectValues(RegionsOf(pinch, form),
                     {{ID_mRgnDirection, -34.537749127539435}, {ID_mRgnPerimeter2, perimeter}});
}

// Outline and pixels give slightly different circles, and the expected values follow whichever a
// measurement is based on. The major axis comes from the moments of whole pixels and is near 2 *
// 40.5 = 81, while perimeter, diameters and radii follow the boundary centres at a radius of about
// 40.
TEST_F(RegionShapes, OfADiscAreThoseOfACircle)
{
    // The centres of the boundary pixels lie about half a pixel within the edge.
    const api::Regions disc = RegionsOf(Disc(60, 60, 40.5));
    // The perimeter needs the widest tolerance, since an outline made of straight and diagonal
    // steps is longer than the smooth circle it follows. A disc also must not be taken for a
    // branch, hence no dendrites.
    ExpectValues(disc, {{ID_mRgnPerimeter, 2 * pi * 40, 2.5},
                        {ID_mRgnMeanDiameter, 80, 0.3},
                        {ID_mRgnMajorAxis, 81, 0.2},
                        {ID_mRgnCircularity, 1, 0.03},
                        {ID_mRgnNumDendrites, 0}});
    EXPECT_THAT(ValuesOf(disc, ID_maRgnRadii), Each(DoubleNear(40, 0.4)));
    // A diameter spans two boundary pixels, so the rounding at both of its ends adds up and the
    // tolerance is larger than that of the radii.
    EXPECT_THAT(ValuesOf(disc, ID_maRgnDiameters), Each(DoubleNear(80, 1)));
}

// For drawn regions the outline is the vertices themselves, while the pixel area counts the pixels
// on the edges too: a 10 x 10 square has a polygon area of 100 but covers 11 * 11 = 121 pixels.
TEST_F(RegionShapes, OfDrawnRegionsFollowTheirVertices)
{
    ExpectValues(Polygon({0, 0, 10, 0, 10, 10, 0, 10}),
                 {{ID_mRgnPolygonialArea, 100}, {ID_mRgnArea, 121}, {ID_mRgnClockwise, 1}});
    // This is a 6 x 8 box with a notch of area 6 * 4 / 2 = 12, which leaves 48 - 12 = 36. The
    // sides add up to 8 + 5 + 5 + 8 + 6 = 32 and the convex hull to 28, so the ratio is hull over
    // outline. The vertices go down the left side first, which is counterclockwise with y pointing
    // down.
    ExpectValues(Polygon({0, 0, 0, 8, 3, 4, 6, 8, 6, 0}), {{ID_mRgnClockwise, 0},
                                                           {ID_mRgnPolygonialArea, 36},
                                                           {ID_mRgnPerimeter, 32},
                                                           {ID_mRgnPerimeterRatio, 28.0 / 32}});
    // The outline along the pixel edges encloses the full 20 * 10 = 200, where the one through the
    // centres would give 19 * 9 = 171. The one outside the pixels adds one to either end of the
    // centre distances, hence 21 * 11.
    ExpectValues(RegionsOf(Block(3, 3, 20, 10), hxofOutlinePixelTiles),
                 {{ID_mRgnPolygonialArea, 200}});
    // The outline grows, but the box is still that of the pixels, which fill it.
    ExpectValues(RegionsOf(Block(3, 3, 20, 10), hxofOutlineOutsidePixels),
                 {{ID_mRgnArea, 200},
                  {ID_mRgnPolygonialArea, 21 * 11},
                  {ID_mRgnBoundingBoxWidth, 20},
                  {ID_mRgnBoundingBoxHeight, 10},
                  {ID_mRgnBoxArea, 1},
                  {ID_mRgnSizeCount, 120 * 130 / (140 * 140.0)}});

    // Two vertices still make a closed outline, so the segment of length 5 counts twice.
    const api::Regions stroke = Polygon({0, 0, 3, 4});
    // Only x is doubled, so the segment (3, 4) becomes (6, 4) and the perimeter 2 * hypot(6, 4) =
    // 14.42. Scaling the finished length by a single factor could not give this; the steps have to
    // be scaled before they are measured.
    image.SetSpatialCalibration(Calibration(2, 1));
    ExpectValues(stroke, {{ID_mRgnPerimeterUncalib, 10}, {ID_mRgnPerimeter, 2 * std::hypot(6, 4)}});
}

// A drawn outline that is neither convex nor symmetric. The values are those of Shapely 1.8 and
// NumPy: calipers by projection, the descriptor from 32 points equally far apart along the outline.
TEST_F(RegionShapes, OfADrawnOutlineAgreeWithOtherTools)
{
    const api::Regions regions =
        Polygon({10, 10, 60, 5, 80, 30, 55, 40, 70, 70, 30, 60, 20, 80, 5, 50, 25, 35});
    // Several values follow from others: the perimeter ratio is 248.34 / 294.02 = 0.8446, the
    // roundness 294.02^2 / (4 * pi * 3087.5) = 2.228, and the circularity 4 * 3087.5 / (pi * 85^2)
    // = 0.5441, with the greatest caliper as diameter.
    ExpectValues(regions, {{ID_mRgnPolygonialArea, 3087.5, kFloat},
                           {ID_mRgnPolygonialAreaUncalib, 3087.5, kFloat},
                           {ID_mRgnPerimeter, 294.019358159, kFloat},
                           {ID_mRgnPerimeterUncalib, 294.019358159, kFloat},
                           {ID_mRgnConvexPerimeter, 248.338559089, kFloat},
                           {ID_mRgnPerimeterRatio, 0.844633362388, kFloat},
                           {ID_mRgnRoundness, 2.22810186073, kFloat},
                           {ID_mRgnClockwise, 1},
                           {ID_mRgnCentroidX, 40.2649318263, kFloat},
                           {ID_mRgnCentroidY, 40.3654314148, kFloat},
                           {ID_mRgnMinCaliper, 70.6058728484, kFloat},
                           {ID_mRgnMaxCaliper, 84.9999642992, kFloat},
                           {ID_mRgnMeanCaliper, 79.0307691115, kFloat},
                           {ID_mRgnCircularity, 0.544101084917, kFloat}});
    // The 32 directions are 180 / 32 = 5.625 degrees apart. Entry 0 is the vertical extent, 80 - 5
    // = 75, and entry 16 the horizontal one, also 75. The caliper minimum and maximum expected
    // above are entries 30 and 5 of this list, so they are extremes over these directions only:
    // the true greatest distance, from (60, 5) to (20, 80), is 85 and not 84.99996.
    EXPECT_THAT(ValuesOf(regions, ID_maRgnCalipers),
                Pointwise(DoubleNear(kFloat),
                          Numbers{75,          78.55954011, 81.36250891, 83.38191227, 84.59830223,
                                  84.9999643,  84.58303024, 83.35151537, 81.31727984, 78.49991445,
                                  77.66668839, 76.4851127,  76.94463359, 77.57621873, 77.46070247,
                                  76.59919731, 75,          72.67851169, 72.55677607, 74.83350078,
                                  78.39377789, 81.19908007, 83.22239072, 84.44422425, 84.85281374,
                                  84.44422425, 83.22239072, 81.19908007, 78.39377789, 74.83350078,
                                  70.60587285, 70.71816889}));
    // Entry 0 is 0 because the position is taken out, and entry 1 is scaled to 25. Negative
    // harmonics sit at the end of the list, so entry 31 belongs to harmonic -1.
    EXPECT_THAT(ValuesOf(regions, ID_maRgnFourierDescriptor),
                Pointwise(DoubleNear(1e-4), Numbers{0,
                                                    25,
                                                    2.039906248,
                                                    2.17878354,
                                                    1.817949363,
                                                    2.398718217,
                                                    0.2808926189,
                                                    0.307527662,
                                                    0.5599734823,
                                                    0.05669770855,
                                                    0.2809500411,
                                                    0.2504643091,
                                                    0.05955178541,
                                                    0.1996055464,
                                                    0.1605965594,
                                                    0.09563875871,
                                                    0.3850349587,
                                                    0.06900795584,
                                                    0.1705697143,
                                                    0.1907348974,
                                                    0.04832386851,
                                                    0.2202875828,
                                                    0.1277665315,
                                                    0.3308460317,
                                                    0.0493819858,
                                                    0.6157017703,
                                                    0.893541939,
                                                    2.274562396,
                                                    1.232402585,
                                                    3.639005312,
                                                    1.099425168,
                                                    1.637229371}));

    // Lengths and areas scale with the axes; the points of the descriptor are spaced in the unit.
    image.SetSpatialCalibration(Calibration(2, 3));
    // Areas grow by 2 * 3 = 6, from 3087.5 to 18525. Lengths have no single factor under unequal
    // scales, which is why their expected values are listed separately. The uncalibrated variants
    // must stay as they were.
    ExpectValues(regions, {{ID_mRgnPolygonialArea, 18525, kFloat},
                           {ID_mRgnPolygonialAreaUncalib, 3087.5, kFloat},
                           {ID_mRgnPerimeter, 723.835956297, kFloat},
                           {ID_mRgnPerimeterUncalib, 294.019358159, kFloat},
                           {ID_mRgnConvexPerimeter, 627.461333369, kFloat}});
    // Unequal scales change the shape itself and the spacing of the points, so the harmonics
    // differ from those above. Only the normalized entries 0 and 1 keep their values.
    EXPECT_THAT(ValuesOf(regions, ID_maRgnFourierDescriptor),
                Pointwise(DoubleNear(1e-4), Numbers{0,
                                                    25,
                                                    2.228297244,
                                                    2.590738112,
                                                    2.387217344,
                                                    1.839188716,
                                                    0.7099492384,
                                                    0.3740587863,
                                                    0.385870072,
                                                    0.1635376228,
                                                    0.4644178841,
                                                    0.05894562059,
                                                    0.2457474816,
                                                    0.130800473,
                                                    0.2883563475,
                                                    0.0748351751,
                                                    0.0890410417,
                                                    0.1315754236,
                                                    0.2465827912,
                                                    0.1639856109,
                                                    0.2676908614,
                                                    0.1856060174,
                                                    0.3521863468,
                                                    0.2423003253,
                                                    0.1833726309,
                                                    0.2474254533,
                                                    0.7578778864,
                                                    2.274042377,
                                                    1.740553544,
                                                    3.608399486,
                                                    1.265895925,
                                                    1.968343584}));
}

// A convex outline equals its hull, so the ratio has to be 1 with no tolerance. Coordinates around
// 4000 leave few float digits for the fraction, and a rounded vertex can make a convex outline
// look slightly dented.
TEST_F(RegionShapes, ThatAreConvexHaveAPerimeterRatioOfExactlyOne)
{
    const auto shapes = Create<api::Regions>(u"HxRegions", image.Get());
    for (int i = 0; i < 40; ++i) {
        const float size = 5 + 37.3f * float(i);
        // Ellipses take the even places and rounded rectangles the odd ones, so the 80 shapes fill
        // the list without gaps. Sizes run from 5 to about 1460, and the angle grows by 17 degrees
        // each time to vary how the vertices round.
        shapes.SetEllipse(2 * i, 4000.3, 3000.7, size, size / 3, 17 * i);
        shapes.SetRoundedRect(2 * i + 1, MakeArray({4000.f, 3000.f, 4000 + size, 3000 + size / 2}),
                              MakeArray({size / 4, size / 5}), 17 * i);
    }
    EXPECT_THAT(ValuesOf(shapes, ID_mRgnPerimeterRatio), Each(1));
}

// With 0.1 units per pixel on both axes, areas must shrink by 0.01, lengths by 0.1, and ratios,
// angles and uncalibrated values not at all.
TEST_F(RegionShapes, ScaleWithTheCalibrationAsTheirUnitsSay)
{
    // The extra shapes bring in the special cases: a single pixel, a small block and a thin line.
    // Their substitute values must scale as well; the pixel's perimeter of 1, for instance, has to
    // become 0.1.
    const api::Regions regions = RegionsOf(AnyOf(
        {Blob(), Block(30, 0, 1, 1), Block(40, 0, 3, 3), Block(50, 0, 1, 9), Disc(60, 60, 20)}));
    const std::pair<double, std::vector<hxMeasurementIDs>> kFactors[] = {
        {0.01, {ID_mRgnArea, ID_mRgnHoleArea, ID_mRgnPolygonialArea, ID_mRgnIntegratedOD}},
        {0.1,
         {ID_mRgnPixelCentroidX, ID_mRgnMassCentroidY, ID_mRgnMajorAxis, ID_mRgnMinorAxis,
          ID_mRgnMaxDiameter, ID_mRgnMinDiameter, ID_mRgnMaxRadius, ID_mRgnMinRadius,
          ID_mRgnPerimeter, ID_mRgnConvexPerimeter, ID_mRgnLength, ID_mRgnWidth,
          ID_mRgnBoundingBoxWidth, ID_mRgnMeanCaliper, ID_mRgnDendriticLength, ID_maRgnDiameters}},
        {1,
         {ID_mRgnAspect, ID_mRgnDirection, ID_mRgnRoundness, ID_mRgnCircularity, ID_mRgnPerArea,
          ID_mRgnBoxArea, ID_mRgnPerimeterUncalib, ID_mRgnIntegratedODUncalib}},
    };
    for (const auto& [factor, ids] : kFactors) {
        for (const hxMeasurementIDs id : ids) {
            // The calibration of the previous pass is still set on the image and has to be removed
            // first, or the expected values would already be scaled.
            image.SetSpatialCalibration(nullptr);
            Numbers expected = ValuesOf(regions, id);
            for (double& value : expected)
                value *= factor;
            image.SetSpatialCalibration(Calibration(0.1, 0.1));
            EXPECT_THAT(ValuesOf(regions, id), Pointwise(DoubleNear(kFloat), expected)) << id;
        }
    }
}

// The scales 1 and 3 make the block 19 wide and 9 * 3 = 27 high. The longer side is now the
// upright one, so the direction turns from 0 to -90 and the length becomes 27. The aspect is the
// root of the ratio of the scaled moments, sqrt(9 * 99 / 399) = 1.494.
TEST_F(RegionShapes, FollowUnequalMirroredAndTurnedAxes)
{
    const api::Regions block = RegionsOf(Block(30, 50, 20, 10));
    image.SetSpatialCalibration(Calibration(1, 3));
    ExpectValues(block, {{ID_mRgnDirection, -90},
                         {ID_mRgnLength, 27, kFloat},
                         {ID_mRgnPerimeter2, 2 * 19 + 2 * 27},
                         {ID_mRgnAspect, 3 * std::sqrt(99.0 / 399)}});

    // Sizes do not depend on which way the axes point, and positions are the host's.
    const api::Regions blob = RegionsOf(Blob());
    // The axes are doubled and mirrored in the four possible ways. The area stays at +4 * 93 even
    // where the product of the scales is negative, and the 30 degrees of the calibration are
    // subtracted from the direction in all four cases.
    for (const auto& [scaleX, scaleY] : {std::pair(2, 2), {-2, 2}, {2, -2}, {-2, -2}}) {
        const api::SpatialCalib calibration = Calibration(scaleX, scaleY, 30);
        calibration.SetOriginX(4);
        image.SetSpatialCalibration(calibration);
        // ConvertPoints replaces the pixel position in the array with the calibrated one, so the
        // elements read below are the expected centroid. The origin and mirroring thus enter the
        // expectation through the calibration object itself and not through a formula repeated
        // here.
        Variant centroid = MakeArray({9.333333333333334, 5.473118279569892});
        calibration.ConvertPoints(centroid);
        ExpectValues(blob, {{ID_mRgnArea, 4 * 93},
                            {ID_mRgnLength, 2 * 15.22512986776469, kFloat},
                            {ID_mRgnWidth, 2 * 8.902938375996797, kFloat},
                            {ID_mRgnDirection, -16.86839922837852 - 30},
                            {ID_mRgnPixelCentroidX, centroid.Elements<double>()[0]},
                            {ID_mRgnPixelCentroidY, centroid.Elements<double>()[1]}});
    }
}

// Radii cover a full turn and calipers half a turn, both starting at the top. With 64 angles,
// entry 16 of the radii points right, but entry 16 of the calipers is only 45 degrees on.
TEST_F(RegionShapes, ListsGoClockwiseFromTheTop)
{
    // The centroid of this triangle is (20, 10), give or take the pixels on its edges.
    const api::Regions triangle = Polygon({0, 0, 60, 0, 0, 30});
    // The number of angles is set through the radii, yet the calipers read below are indexed up to
    // 48 as well, so the setting must reach them too.
    MeasureOf(triangle, ID_maRgnRadii).As<api::MeasureAngles>().SetNumAngles(64);
    const Numbers radii = ValuesOf(triangle, ID_maRgnRadii);
    // From (20, 10) the top edge is 10 away and the left edge 20. To the right, the slanted edge
    // is met at x = 60 - 2 * 10 = 40, again 20 away, and straight down at y = 20, which is 10
    // away.
    EXPECT_THAT((Numbers{radii[0], radii[16], radii[32], radii[48]}),
                Pointwise(DoubleNear(1.5), {10.0, 20.0, 10.0, 20.0}));
    EXPECT_NEAR(radii[8], 10 * sqrt2, 1);
    // This ray goes down and to the left and ends in the corner (0, 30), 20 to the side and 20
    // down.
    EXPECT_NEAR(radii[40], 10 * 2 * sqrt2, 1.5);

    const Numbers calipers = ValuesOf(triangle, ID_maRgnCalipers);
    // Entry 16 projects the vertices on the rising diagonal, where they range from -30 / sqrt2 to
    // 60 / sqrt2. Entry 48 uses the falling one, where they range from 0 to 60 / sqrt2.
    EXPECT_THAT((Numbers{calipers[0], calipers[16], calipers[32], calipers[48]}),
                Pointwise(DoubleNear(kFloat), {30.0, 90 / sqrt2, 60.0, 60 / sqrt2}));

    // Forty boundary pixels give ten diameters, three places apart, and the rest lie between them.
    const Numbers diameters = ValuesOf(RegionsOf(Block(0, 0, 13, 9)), ID_maRgnDiameters);
    EXPECT_NEAR(diameters[15], 12, 0.2);
    // Entry 4 lies one place after entry 3 and two before entry 6, so their weights are 2 and 1.
    EXPECT_NEAR(diameters[4], (2 * diameters[3] + diameters[6]) / 3, 1e-9);
    // After the last diameter at entry 27 the list wraps round, because a diameter turned by 180
    // degrees is the same one. Entry 0 thus stands at place 32, five places on, and entry 31 takes
    // four fifths of it.
    EXPECT_NEAR(diameters[31], (diameters[27] + 4 * diameters[0]) / 5, 1e-9);
}

// The values are those of a separate Python program that follows the definitions on the chains of
// boundary pixels: 32 of the blob, whose eight directions leave gaps, and 112 of the disc.
TEST_F(RegionShapes, FromTheChainAgreeWithASeparateProgram)
{
    const RegionCase kCases[] = {
        {"blob",
         Blob(),
         {{ID_mRgnMinRadius, 3.027029733390831},
          {ID_mRgnMaxRadius, 7.8172338820078915},
          {ID_mRgnMinDiameter, 7},
          {ID_mRgnMaxDiameter, 15.297058540778355},
          {ID_mRgnMeanDiameter, 9.85068051301522},
          {ID_mRgnFractalDimension, 1.1430875653740369}}},
        {"disc",
         Disc(65, 65, 20),
         {{ID_mRgnMinRadius, 19.026297590440446},
          {ID_mRgnMaxRadius, 20},
          {ID_mRgnMinDiameter, 38},
          {ID_mRgnMaxDiameter, 40},
          {ID_mRgnMeanDiameter, 39.12420892574132},
          {ID_mRgnFractalDimension, 1.0927635480778015}}},
    };
    ExpectEach(kCases);

    const api::Regions blob = RegionsOf(Blob());
    // The minimum and maximum radius expected above are entries 13 and 9 of this list.
    EXPECT_THAT(
        ValuesOf(blob, ID_maRgnRadii),
        Pointwise(DoubleNear(1e-9),
                  {4.485520957, 3.536523014, 3.852314676, 3.744633701, 3.636952727, 4.029770378,
                   4.422588029, 5.554391946, 6.686195863, 7.817233882, 7.129486354, 6.674579071,
                   5.087620713, 3.027029733, 3.308183298, 3.589336863, 4.539137498, 4.719156269,
                   4.474012995, 4.228869721, 4.205860351, 4.182850982, 4.594469019, 5.35929555,
                   6.851895521, 7.479829894, 6.799075315, 5.958958752, 5.768739952, 5.578521153,
                   5.045119581, 4.667608051}));
    // The mean diameter above, 9.85068, is the mean of these 32 entries, interpolated ones
    // included. The minimum of 7 and the maximum of 15.297 are not in the list, whose entries
    // range from 7.81 to 14.17, so the extremes cannot be taken from it.
    EXPECT_THAT(ValuesOf(blob, ID_maRgnDiameters),
                Pointwise(DoubleNear(1e-8),
                          Numbers{8,           8.075782687, 8.151565373, 8.22734806,  8.303130747,
                                  8.179910479, 8.056690211, 7.933469944, 7.810249676, 8.111541848,
                                  8.412834019, 8.714126191, 9.015418363, 10.02139595, 11.02737353,
                                  12.03335111, 13.0393287,  13.32142944, 13.60353019, 13.88563093,
                                  14.16773168, 13.28344114, 12.3991506,  11.51486006, 10.63056952,
                                  9.932680995, 9.234792473, 8.53690395,  7.839015427, 7.87926157,
                                  7.919507714, 7.959753857}));
}

// Three blocks of 100 pixels set the size of a single object. The fourth has 310, or 3.1 times as
// much, and is expected to count as the whole number 3.
TEST_F(RegionShapes, RelativeSizeCountsTheObjectsInAClump)
{
    const api::Regions regions = RegionsOf(AnyOf(
        {Block(0, 0, 10, 10), Block(20, 0, 10, 10), Block(40, 0, 10, 10), Block(60, 0, 31, 10)}));
    EXPECT_THAT(ValuesOf(regions, ID_mRgnRelativeSize), ElementsAre(1, 1, 1, 3));
}

// The frame's inside measures 5 * 3 = 15 pixels, but the pixel standing in it is a region of its
// own, which leaves a hole area of 14. That inner pixel must not gain a hole or change the count
// of the frame.
TEST_F(RegionShapes, HolesBelongToTheRegionAroundThem)
{
    const api::Regions regions = RegionsOf(Drawing({"#..#######..###", //
                                                    "...#.....#..#.#", //
                                                    "...#..#..#..###", //
                                                    "...#.....#.....", //
                                                    "...#######....."}));
    // Regions are listed by their first pixel, row by row: the lone corner pixel, the frame, the
    // small ring, and last the pixel inside the frame, which starts on the third row.
    EXPECT_THAT(ValuesOf(regions, ID_mRgnNumHoles), ElementsAre(0, 1, 1, 0));
    EXPECT_THAT(ValuesOf(regions, ID_mRgnHoleArea), ElementsAre(0, 14, 1, 0));
}

// A branch is as long as the steps between its pixels, not as their number: the bar of 10 pixels
// measures 9. The body with a spike has one branch of 6 pixels, length 5, and the block itself
// adds nothing. In the cross the centre belongs to no branch, which leaves four arms of 5 pixels,
// length 4 each.
TEST_F(RegionShapes, DendritesAreTheBranchesOnePixelWide)
{
    // The chain cuts the inner corner of the last, so the ways out and back part there.
    const api::Regions regions = RegionsOf(
        AnyOf({Block(0, 0, 10, 1), Block(20, 0, 1, 2), Block(30, 0, 8, 8), Block(38, 4, 6, 1),
               Block(50, 5, 11, 1), Block(55, 0, 1, 11), Block(70, 0, 1, 8), Block(70, 7, 7, 1)}));
    EXPECT_THAT(ValuesOf(regions, ID_mRgnNumEndPoints), ElementsAre(2, 2, 1, 4, 2));
    EXPECT_THAT(ValuesOf(regions, ID_mRgnNumDendrites), ElementsAre(1, 1, 1, 4, 2));
    EXPECT_THAT(ValuesOf(regions, ID_mRgnDendriticLength), ElementsAre(9, 1, 5, 16, 11));
    // The branches of all regions follow one another in a single list; the dendrite counts 1, 1,
    // 1, 4 and 2 tell where one region ends. The sums per region are the dendritic lengths above,
    // such as 6 + 5 = 11 for the last.
    EXPECT_THAT(ValuesOf(regions, ID_mvRgnBranchLengths), ElementsAre(9, 1, 5, 4, 4, 4, 4, 6, 5));
}

/// One step of the quadratic Koch island, whose dimension is 1.5.
std::vector<float> Crinkled(const std::vector<float>& outline)
{
    // Each edge is replaced by eight pieces a quarter of its length, which gives the dimension log
    // 8 / log 4 = 1.5. The end point (4, 0) is left out, since the next edge starts there and
    // would repeat it.
    constexpr std::pair<float, float> kPath[] = {{0, 0}, {1, 0},  {1, 1},  {2, 1},
                                                 {2, 0}, {2, -1}, {3, -1}, {3, 0}};
    std::vector<float> result;
    for (size_t i = 0; i < outline.size(); i += 2) {
        // The remainder closes the outline: the last vertex takes the first as its successor.
        const float dx = (outline[(i + 2) % outline.size()] - outline[i]) / 4;
        const float dy = (outline[(i + 3) % outline.size()] - outline[i + 1]) / 4;
        for (const auto& [along, across] : kPath) {
            // The step across is the edge turned by a right angle, (-dy, dx). For the edge from
            // (0, 0) to (512, 0), dx is 128 and the path point (1, 1) lands on (128, 128).
            result.insert(result.end(), {outline[i] + along * dx - across * dy,
                                         outline[i + 1] + along * dy + across * dx});
        }
    }
    return result;
}

TEST_F(RegionShapes, FractalDimensionTellsRoughFromSmooth)
{
    // Four steps turn 4 edges into 4 * 8^4 = 16384, each 512 / 4^4 = 2 long. Fewer steps would
    // leave long straight edges, which look smooth to short strides.
    const api::Regions island =
        Polygon(Crinkled(Crinkled(Crinkled(Crinkled({0, 0, 512, 0, 512, 512, 0, 512})))));
    ExpectValues(island, {{ID_mRgnFractalDimension, 1.5, 0.06}});

    // The smaller discs are narrower than the longest stride.
    for (const double radius : {4.0, 8.0, 15.0, 30.0, 60.0})
        ExpectValues(RegionsOf(Disc(65, 65, radius)), {{ID_mRgnFractalDimension, 1, 0.15}});
}

// Settings made on the returned measure apply when the values of the same regions are read
// afterwards, so callers can fetch it anew for each setting.
api::FourierDescriptor DescriptorOf(const api::Regions& regions)
{
    return MeasureOf(regions, ID_maRgnFourierDescriptor).As<api::FourierDescriptor>();
}

// The outline is tried in both windings and must give the same result: without a common
// orientation, the reversed circle would show its harmonic at the end of the list instead of at
// entry 1.
TEST_F(RegionShapes, FourierDescriptorOfACircleHasOneHarmonic)
{
    for (const double winding : {1, -1}) {
        std::vector<float> circle;
        for (int i = 0; i < 256; ++i) {
            circle.push_back(float(60 + 40 * std::cos(i * pi / 128)));
            circle.push_back(float(50 + 40 * std::sin(i * pi / 128) * winding));
        }
        const api::Regions regions = Polygon(circle);
        Numbers expected(32);
        expected[1] = 25;
        EXPECT_THAT(ValuesOf(regions, ID_maRgnFourierDescriptor),
                    Pointwise(DoubleNear(1e-3), expected));

        // Without normalization the coefficients are plain sums over the 32 points, not means: the
        // centre gives 32 * hypot(60, 50) and the radius 32 * 40 = 1280. Polar output alternates
        // magnitude and angle in degrees, so entry 2 is the magnitude of harmonic 1.
        DescriptorOf(regions).SetNormalizeFlags(hxfdNormalizeNone);
        DescriptorOf(regions).SetOutputType(hxfdPolar);
        const Numbers polar = ValuesOf(regions, ID_maRgnFourierDescriptor);
        EXPECT_NEAR(polar[0], 32 * std::hypot(60, 50), 0.01);
        // The angle is atan2(60, 50), about 50.2 degrees, so y is the real part of a point and x
        // the imaginary one.
        EXPECT_NEAR(polar[1], std::atan2(60, 50) * 180 / pi, 0.01);
        EXPECT_NEAR(polar[2], 32 * 40, 0.01);
    }
}

// The outlines are triangles with sides in the ratio 3:4:5 and the same winding. The second is
// twice as large, turned by a quarter, and starts at another corner; the third keeps the size but
// is moved, turned by half, and starts at the remaining corner.
TEST_F(RegionShapes, FourierDescriptorIgnoresPlaceSizeTurnAndStart)
{
    const auto descriptor = [&](const std::vector<float>& outline) {
        const api::Regions regions = Polygon(outline);
        // A different start shifts the sampled points along the outline, so the results agree only
        // roughly. With 128 points instead of 32 the shift is small enough for a tolerance of
        // 0.05.
        DescriptorOf(regions).SetNumElements(128);
        DescriptorOf(regions).SetOutputType(hxfdRealImaginary);
        return ValuesOf(regions, ID_maRgnFourierDescriptor);
    };
    const Numbers original = descriptor({0, 0, 32, 0, 32, 24});
    // Real and imaginary parts alternate, so entry 2 is the real part of harmonic 1, which
    // normalization sets to 25.
    EXPECT_NEAR(original[2], 25, 1e-9);
    EXPECT_THAT(descriptor({90, 74, 42, 74, 90, 10}), Pointwise(DoubleNear(0.05), original));
    EXPECT_THAT(descriptor({8, 6, 40, 30, 8, 30}), Pointwise(DoubleNear(0.05), original));
}

// A separate Python program that follows the definition finds the harmonic -2 the strongest after
// the first, and of the three ways to turn both to the real axis takes the last. Its real and
// imaginary parts go three coefficients to a line.
TEST_F(RegionShapes, FourierDescriptorTurnsAsASeparateProgramDoes)
{
    // clang-format off
    const Numbers realAndImaginary = {
        0, 0, 25, 0, -2.476031284, 0.5127436993,
        4.465457992, 0.2067668491, 3.499811162, -0.1123281038, -1.295725478, 0.1478274697,
        0.2891650475, 0.09264646636, 1.05526852, -0.0253611135, 0.02002667625, 0.06893599309,
        0.3725516046, -0.04137804126, 0.1738520128, 0.004023830577, -0.2120539627, 0.080754254,
        0.1805228596, -0.1283779533, 0.164443454, -0.03961132094, -0.01131802178, 0.0127557095,
        -0.03539307741, -0.1624600874, 0.06596676266, 0.09539192036, -0.04012140114, -0.04584892344,
        -0.3853030659, -0.0172331735, 0.04574959649, 0.1103737128, 0.07363191987, -0.01568075375,
        -0.288593937, 0.07297470243, -0.008519031736, 0.1108704826, -0.2760893953, -0.07963749868,
        -0.367938682, 0.09231560675, 0.485561062, 0.1264273807, 0.2502553148, -0.1245432393,
        -0.4406122786, 0.08721530751, -1.106553677, 0.1471960855, 0.8996200335, -0.1665107238,
        10.86193037, 0, 0.8795252459, -0.2415324818,
    };
    // clang-format on
    const api::Regions regions =
        Polygon({0, 0, 60, 0, 60, 10, 36, 11, 35, 50, 25, 50, 24, 10, 0, 12});
    // The output type must be set before the values are read: it yields two numbers per
    // coefficient, 64 in all. Harmonic -2 is coefficient 30, at entries 60 and 61, and its
    // imaginary part is 0 like that of harmonic 1, because both have been turned to the real axis.
    DescriptorOf(regions).SetOutputType(hxfdRealImaginary);
    EXPECT_THAT(ValuesOf(regions, ID_maRgnFourierDescriptor),
                Pointwise(DoubleNear(1e-4), realAndImaginary));
}

} // namespace
} // namespace hx::test
