// The geometry of single features.

#include "tests/HxRegionLib/features/features_fixture.h"

namespace hx::test {
namespace {

using testing::ElementsAre;
using testing::FloatNear;
using testing::Pointwise;
using Shapes = FeaturesTest;

// Returns the points of feature 0 as one flat list of x, y, x, y. The form asked for decides what
// value means: a number of points for hxotSetNumbers, a distance for hxotSetSpacing, a strength
// for hxotFilter.
Floats OutlineOf(const api::Features& features, hxOutlineType type, double value = 0)
{
    Variant points;
    features.GetFeaturePointsEx(0, &points, type, value);
    return HXU::ToVector<float>(points);
}

// Each case sets its shape in a collection of its own, so neither the options nor the shape of one
// case can colour the next. The type follows from the options, the sides and the angle together,
// not from the setter alone.
TEST_F(Shapes, ReportTheirTypeAndPointCount)
{
    const Variant square = MakeArray({0, 0, 9, 9});
    const Variant oblong = MakeArray({0, 0, 100, 50});
    const struct {
        hxOptionFlags options;
        std::function<void(const api::Regions&)> set;
        hxFeaturesType type;
        LONG points;
    } cases[] = {
        {hxofNoFlags, [](auto& r) { r.SetEllipse(0, 0, 0, 10, 6); }, hxftEllipse, 32},
        {hxofNoFlags, [](auto& r) { r.SetEllipse(0, 0, 0, 40, 30, -30); }, hxftFreeEllipse, 140},
        {hxofDefaultFreeEllipse, [](auto& r) { r.SetEllipse(0, 0, 0, 8); }, hxftFreeEllipse, 2},
        {hxofDefaultCircle, [](auto& r) { r.SetEllipse(0, 0, 0, 8, 8, 5); }, hxftCircle, 32},
        {hxofDefaultSquare, [](auto& r) { r.SetBox(0, 0, 0, 9, 10); }, hxftBox, 4},
        {hxofDefaultSquare, [&](auto& r) { r.SetRotatableBox(0, square, 9); }, hxftFreeSquare, 4},
        {hxofNoFlags,
         [&](auto& r) {
             // The sign of a roundness is dropped, so -20 rounds the corner as 20 does. Without an
             // angle the type stays hxftRoundedBox, while the next case needs just one degree to
             // become the free form.
             r.SetRoundedRect(0, oblong, MakeArray({20, -20}));
         },
         hxftRoundedBox, 160},
        {hxofNoFlags,
         [&](auto& r) {
             r.SetRoundedRect(0, oblong, MakeArray({500, 500}), 1);
         },
         hxftFreeRoundedBox, 512},
        {hxofNoFlags,
         [](auto& r) {
             // Eleven values make five points and a stray 7, which is ignored. The repeated (1, 1)
             // at the start and the closing (1, 1) are dropped too, which leaves (1, 1), (5, 1)
             // and (5, 4).
             AppendPoints(r, {1, 1, 1, 1, 5, 1, 5, 4, 1, 1, 7});
         },
         hxftOutline, 3},
    };
    for (const auto& [options, set, type, points] : cases) {
        const api::Regions regions = NewRegions(options);
        set(regions);
        EXPECT_EQ(regions.Type(0).As<LONG>(), type);
        EXPECT_EQ(regions.GetFeaturePoints(0), points) << type;
    }

    // Asked about all features at once, a collection of unlike shapes has no common type to give
    // and answers hxftMultipleRegions.
    const api::Regions mixed = RowOfBoxes(1);
    mixed.SetEllipse(1, 0, 0, 4, 2);
    EXPECT_EQ(mixed.Type(hxfsAll).As<LONG>(), hxftMultipleRegions);

    const api::Lines lines = NewLines();
    AppendPoints(lines, {0, 0, 5, 5});
    EXPECT_EQ(lines.Type(0).As<LONG>(), hxftLine);
    // The points stay as they are. The status flag alone turns the line into a polyline.
    lines.SetFeatureStatusFlags(0, hxfsfPolyline, -1);
    EXPECT_EQ(lines.Type(0).As<LONG>(), hxftPolyline);
}

// Parameters come back in normal form and not as they were passed. Calls that are refused must
// leave the collection as it was, which the count at the end confirms.
TEST_F(Shapes, GiveBackTheirParametersAndRefuseBadOnes)
{
    const auto regions = Create<api::Regions>(u"HxRegions");
    regions.SetEllipse(0, 1, 2, 8, 4, -30);
    regions.SetRoundedRect(1, MakeArray({0, 0, 100, 50}), MakeArray({130, -5}), 370);

    std::vector<double> e(5);
    regions.GetEllipse(0, e[0], e[1], e[2], e[3], e[4]);
    // The angle is brought into the range of one turn, so -30 is read back as 330.
    EXPECT_THAT(e, ElementsAre(1, 2, 8, 4, 330));
    Variant bounds, roundness;
    regions.GetRoundedRect(1, bounds, roundness, e[0]);
    EXPECT_THAT(HXU::ToVector<float>(bounds), ElementsAre(0, 0, 100, 50));
    // Roundness is limited to the side it belongs to and loses its sign: 130 on a side of 100
    // becomes 100, and -5 becomes 5. The angle of 370 comes back as 10.
    EXPECT_THAT(HXU::ToVector<float>(roundness), ElementsAre(100, 5));
    EXPECT_EQ(e[0], 10);

    // Feature 0 is an ellipse, so it has no rotatable box to give, whereas index 2 is past the
    // last of the two features. The two failures have different codes.
    EXPECT_ERROR(E_INVALIDARG, regions.GetRotatableBox(0, bounds, e[0]));
    EXPECT_REPORTED(hxheIndexOutOfRange, regions.GetRotatableBox(2, bounds, e[0]));
    // The left side, 5, is to the right of the right side, 4. Index -1 asks for a new feature, so
    // a check made too late would show up in the count below.
    EXPECT_REPORTED(OwnCode(205), regions.SetBox(-1, 5, 0, 4, 9));
    EXPECT_REPORTED(OwnCode(206), regions.SetFeaturePoints(-1, MakeArray({1, 2})));
    EXPECT_REPORTED(hxheTooFewElements, AppendPoints(regions, {1}));
    EXPECT_ERROR(E_INVALIDARG, regions.SetEllipse(-1, 0, 0, 4, -1));
    EXPECT_ERROR(E_INVALIDARG, regions.SetEllipse(0, 0, 0, 1e12, 1));
    EXPECT_ERROR(E_INVALIDARG, regions.SetEllipse(0, 0, 0, 4, 4, INFINITY));
    EXPECT_ERROR(E_INVALIDARG, AppendPoints(regions, {0, NAN}));
    // The first argument is the index. Setting past the end normally extends the collection, so an
    // absurd index has to be refused before room is made for it.
    EXPECT_ERROR(E_INVALIDARG, regions.SetBox(2'000'000'000, 0, 0, 1, 1));
    EXPECT_ERROR(E_INVALIDARG, regions.Move(NAN, 0));
    EXPECT_EQ(regions.Count(), 2);

    // Many turns are taken off at once, not one by one.
    regions.SetRotatableBox(0, MakeArray({0, 0, 8, 4}), std::ldexp(360.0, 40) - 30);
    // The angle is about 4e14 degrees, which a double still holds to a sixteenth of a degree, so
    // the remainder is exactly 330. Taking off 2^40 turns in a loop would practically never end.
    regions.GetRotatableBox(0, bounds, e[0]);
    EXPECT_EQ(e[0], 330);
}

// The array passed in decides the element type of the answer, and its old length does not matter
// to GetFeaturePoints: one element goes in, six or four come out.
TEST_F(Shapes, PointsComeInTheCallersElementType)
{
    const api::Lines lines = NewLines();
    lines.SetFeaturePoints(0, MakeArray<Variant>({2.5, -2.5, 2.6, -2.6, 9, -2.4}));

    Variant doubles = MakeArray({0.0});
    EXPECT_EQ(lines.GetFeaturePoints(0, &doubles), 3);
    // Coordinates are kept as floats. A 2.6 therefore comes back as 2.6f widened to double, which
    // is not equal to the double 2.6.
    EXPECT_THAT(doubles.Elements<double>(), ElementsAre(2.5, -2.5, 2.6f, -2.6f, 9, -2.4f));
    Variant shorts = MakeArray<int16_t>({0});
    // Halves are rounded away from zero, so (2.5, -2.5) and (2.6, -2.6) both become (3, -3). The
    // repeated point is dropped, and two of the three points remain.
    EXPECT_EQ(lines.GetFeaturePoints(0, &shorts), 2);
    EXPECT_THAT(shorts.Elements<int16_t>(), ElementsAre(3, -3, 9, -2));

    Variant texts = HXU::NewArray<Bstr>(6);
    EXPECT_REPORTED(OwnCode(208), lines.GetFeaturePoints(0, &texts));
    // The array holds four shorts by now. GetFeaturePoints replaced the array it was given, but
    // GetFeaturePointsEx refuses this one as too short.
    EXPECT_REPORTED(hxheTooFewElements, lines.GetFeaturePointsEx(0, &shorts));

    const api::Points points = NewPoints();
    // In a collection of points, index -1 stands for the whole list, and any other index for a
    // single point. The second call therefore replaces (3, 4) and leaves its neighbours alone.
    points.SetFeaturePoints(-1, MakeArray({1, 2, 3, 4, 5, 6}));
    points.SetFeaturePoints(1, MakeArray({7.5, 8.0}));
    EXPECT_THAT(PointsOf(points, -1), ElementsAre(1, 2, 7.5, 8, 5, 6));
    EXPECT_REPORTED(OwnCode(207), points.GetFeaturePointsEx());
}

// Derived outlines must not outlive what they were made from. The same forms are asked for again
// after a change of options, of features and of calibration.
TEST_F(Shapes, OutlineFormsFollowEveryChange)
{
    const api::Lines lines = NewLines();
    AppendPoints(lines, {0, 0, 2, 2});
    AppendPoints(lines, {0, 0, 10, 0});
    EXPECT_THAT(OutlineOf(lines, hxotNoGaps), ElementsAre(0, 0, 1, 1, 2, 2));
    lines.SetOptionFlags(hxofConnect8, hxofNoFlags);
    // Without hxofConnect8 a step may go along one axis only, so the diagonal from (0, 0) to (2,
    // 2) takes five points instead of three.
    EXPECT_THAT(OutlineOf(lines, hxotNoGaps), ElementsAre(0, 0, 1, 0, 1, 1, 2, 1, 2, 2));
    lines.RemoveFeature(0);
    // The second line has moved up to index 0. From x = 0 to x = 10 it has 11 points, hence 22
    // coordinates.
    EXPECT_EQ(OutlineOf(lines, hxotNoGaps).size(), 22);

    // Four points share a length of 10 at steps of 10 / 4 = 2.5, and the end point is not among
    // them.
    EXPECT_THAT(OutlineOf(lines, hxotSetNumbers, 4), ElementsAre(0, 0, 2.5, 0, 5, 0, 7.5, 0));
    EXPECT_THAT(OutlineOf(lines, hxotSetSpacing, 8), ElementsAre(0, 0, 8, 0));
    image.SetSpatialCalibration(Calibration(2, 2));
    // Spacing is measured in calibrated units. At 2 units to the pixel, 8 units are 4 pixels,
    // though the points themselves are still given in pixels.
    EXPECT_THAT(OutlineOf(lines, hxotSetSpacing, 8), ElementsAre(0, 0, 4, 0, 8, 0));
    // Zero would never reach the end of the line, and 1e-12 would ask for some 2e13 points along
    // its 20 units.
    for (const double spacing : {0.0, 1e-12})
        EXPECT_ERROR(E_INVALIDARG, OutlineOf(lines, hxotSetSpacing, spacing));

    const api::Regions dented = NewRegions();
    AppendPoints(dented, {0, 0, 5, 3, 10, 0, 10, 10, 0, 10});
    // The convex form leaves out (5, 3), the one corner that points inwards.
    EXPECT_THAT(OutlineOf(dented, hxotConvex), ElementsAre(0, 0, 10, 0, 10, 10, 0, 10));
    EXPECT_EQ(OutlineOf(dented, hxotFilter), OutlineOf(dented, hxotNoGaps));
    EXPECT_NE(OutlineOf(dented, hxotFilter, 2), OutlineOf(dented, hxotNoGaps));
}

TEST_F(Shapes, TracedOutlinesFollowTheOptions)
{
    const api::Regions regions = RegionsOf("... .## .##");
    // By default the outline runs through the centres of the border pixels. With
    // hxofOutlinePixelTiles it follows their edges, half a pixel further out, and with
    // hxofOutlineOutsidePixels it runs through the pixels around the region.
    EXPECT_THAT(PointsOf(regions, 0), ElementsAre(1, 1, 2, 1, 2, 2, 1, 2));
    regions.SetOptionFlags(hxofOutlinePixelTiles);
    const Floats tiles{1.5, 0.5, 2.5, 0.5, 2.5, 2.5, 0.5, 2.5, 0.5, 0.5};
    EXPECT_THAT(PointsOf(regions, 0), Pointwise(FloatNear(0.001f), tiles));
    regions.SetOptionFlags(hxofOutlineOutsidePixels);
    EXPECT_THAT(HXU::ToVector<float>(regions.BoundingRect(0)), ElementsAre(0, 0, 3, 3));
}

// One move of 0.4 rounds to no pixel at all, but ten of them make 4. Drawing before each move
// makes sure that the rounding done for the pixels never finds its way back into the position.
TEST_F(Shapes, SmallMovesAddUp)
{
    const api::Points points = NewPoints();
    AppendPoints(points, {0, 0});
    const api::Regions box = NewRegions();
    box.SetBox(0, 0, 0, 0, 0);
    for (const api::Features& features :
         {api::Features(points), api::Features(box), api::Features(RegionsOf("#")),
          api::Features(RegionsOf("#", hxofKeepRegionsAsUnion))}) {
        const LONG signature = features.Signature();
        for (int step = 0; step < 10; ++step) {
            PictureOf(features, 1, 1);
            features.Move(0.4f, 0);
        }
        EXPECT_EQ(PictureOf(features, 6, 1), "....#.");
        EXPECT_NEAR(PointsOf(features, 0)[0], 4, 1e-5);
        EXPECT_NE(features.Signature(), signature);
        // The collection created with hxofKeepRegionsAsUnion no longer has that flag once it has
        // been moved.
        EXPECT_EQ(features.OptionFlags(hxofKeepRegionsAsUnion), hxofNoFlags);
    }
}

TEST_F(Shapes, FeaturesWithoutGeometryMoveToo)
{
    const api::Regions regions = NewRegions();
    // Setting feature 1 of an empty collection also creates feature 0, which has no geometry. With
    // feature 1 removed, the move meets nothing but the empty one.
    regions.SetBox(1, 0, 0, 4, 4);
    regions.RemoveFeature(1);
    regions.Move(1, 1);
    EXPECT_EQ(regions.Type(0).As<LONG>(), hxftEmptyRegions);
}

// Closed shapes are clipped as regions and open ones as lines. In "cut tip" the edge from (2, 2)
// to (18, 6) rises by 1 in 4, so it meets x = 10 at y = 4.
TEST_F(Shapes, AreClippedAlongTheRectangle)
{
    const struct {
        const char* name;
        bool closed;
        Floats before;
        Floats after;
    } cases[] = {
        {"cut corner", true, {5, 5, 25, 5, 5, 25}, {5, 5, 10, 5, 10, 10, 5, 10}},
        {"cut tip", true, {2, 2, 18, 6, 2, 10}, {2, 2, 10, 4, 10, 8, 2, 10}},
        {"all round", true, {-50, -9, 50, -9, 5, 90}, {0, 0, 10, 0, 10, 10, 0, 10}},
        {"round a corner", true, {5, 20, 20, 20, 20, 5}, {}},
        {"through", false, {-10, 0, 20, 15}, {0, 5, 10, 10}},
        {"out and back",
         false,
         {8, 5, 20, 5, 20, 20, 5, 20, 5, 8},
         {8, 5, 10, 5, 10, 10, 5, 10, 5, 8}},
        {"past a corner", false, {5, 20, 20, 5}, {}},
    };
    for (const auto& [name, closed, before, after] : cases) {
        const api::Features features = closed ? api::Features(NewRegions()) : NewLines();
        AppendPoints(features, before);
        features.Clip(0, 0, 10, 10);
        // A feature of which nothing is left is taken out of the collection, so its points may be
        // asked for only if the count is above zero.
        EXPECT_EQ(features.Count() > 0 ? PointsOf(features, 0) : Floats(), after) << name;
    }

    const api::Regions regions = RowOfBoxes(1);
    regions.SetEllipse(1, 3, 3, 6, 4);
    regions.Clip(2, 0, 9, 9);
    // The box is still a box after clipping. The ellipse spans x from 0 to 6, is cut at 2, and can
    // be described only as an outline from then on.
    EXPECT_THAT(LongsOf(regions.Type()), ElementsAre(hxftBox, hxftOutline));
    EXPECT_THAT(BoundsOf(regions), ElementsAre(2, 0, 6, 5));

    const api::Regions corner = RegionsOf("### #.. #..");
    // The rectangle lies within the bounds of the region but covers none of its pixels, so a
    // comparison of bounds alone would wrongly keep it.
    corner.Clip(1, 1, 2, 2);
    EXPECT_EQ(corner.Count(), 0);
}

TEST_F(Shapes, AnswerQuestionsAboutPoints)
{
    const api::Regions regions = NewRegions();
    regions.SetRotatableBox(0, MakeArray({0, 0, 20, 20}), 45);
    regions.SetBox(1, 0, 0, 20, 20);
    // Turned by 45 degrees about (10, 10), the first box reaches up to y = -4.1, so it alone holds
    // (10, -3). Its corners no longer cover (1, 1), which the upright box does.
    EXPECT_EQ(regions.FeatureFromPoint(10, -3), 0);
    EXPECT_EQ(regions.FeatureFromPoint(1, 1), 1);
    EXPECT_EQ(regions.FeatureFromPoint(-3, -3), -1);

    double distance = -1;
    float x = 0, y = 0;
    LONG vertex = -1;
    bool direct = false;
    EXPECT_EQ(regions.PointClosestToPoint(1, 2, distance, x, y, vertex, direct), 1);
    EXPECT_THAT((Floats{x, y, float(distance), float(direct)}), ElementsAre(0, 2, 1, 1));
    EXPECT_EQ(NewRegions().PointClosestToPoint(1, 2, distance, x, y, vertex, direct), -1);

    const api::Lines lines = NewLines();
    AppendPoints(lines, {0, 0, 3, 4, 3, 10});
    lines.SetSpatialCalibration(Calibration(2, -2));
    EXPECT_EQ(lines.DistanceToFeaturePoint(6, 8, 0, 1), 20);
    EXPECT_EQ(lines.DistanceToFeaturePoint(6, 8, 0, 1, false), 10);
    // The line has three points, so index 3 is one past the last.
    EXPECT_ERROR(E_INVALIDARG, lines.DistanceToFeaturePoint(6, 8, 0, 3));
    EXPECT_TRUE(lines.FeaturePointAtDistanceFromStart(16, 0, x, y, vertex));
    // The first segment is 5 pixels or 10 units long. The other 6 units lead 3 pixels down the
    // second, which starts at vertex 1. The whole line measures 22 units, so 30 is beyond its end.
    EXPECT_THAT((Floats{x, y, float(vertex)}), ElementsAre(3, 7, 1));
    EXPECT_FALSE(lines.FeaturePointAtDistanceFromStart(30, 0, x, y, vertex));

    // A mirrored axis must not hide the nearer line.
    AppendPoints(lines, {0, 20, 9, 20});
    // The point is 2 pixels from the new line and 8 from the end of the first.
    EXPECT_EQ(lines.PointClosestToPoint(3, 18, distance, x, y, vertex, direct), 1);

    const api::Points points = NewPoints();
    points.SetFeaturePoints(-1, MakeArray({50, 10, 10, 20, 5, 10}));
    // Despite the name of the order, top decides first and left only between equals: (5, 10), (50,
    // 10), then (10, 20).
    EXPECT_THAT(LongsOf(points.GetOrderedPosition(hxpoByLeftTopBound)), ElementsAre(2, 0, 1));
}

} // namespace
} // namespace hx::test
