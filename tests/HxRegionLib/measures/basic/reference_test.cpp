/*
 * Checks the measures that relate one set of features to another: distances, gaps, arcs and series
 * of connecting lines. Against joins the two sides through the Reference member of the measured
 * features, and the results are read from the pair it returns. Settings such as the distance type
 * and the step stay with the pair and carry over to later readings. Other tests cover a reference
 * that is moved, exchanged, cleared, duplicated or the same object as the measured one.
 */
#include "interfaces/HxRegionLib/ref_features.h"
#include "platform/text/encoding.h"
#include "tests/HxRegionLib/measures/basic/measuring.h"

namespace hx::test {
namespace {

using testing::DoubleNear;
using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;

class ReferenceMeasures : public MeasuringTest {
protected:
    /// The test keeps the measured features alive.
    api::RefFeatures Against(const api::Features& measured, const api::Features& reference)
    {
        const auto pair = MemberOf<api::RefFeatures>(measured.Raw(), u"Reference");
        pair.SetReferenceFeature(reference);
        kept_.push_back(measured);
        return pair;
    }

    api::MeasRefBasic Series(const api::RefFeatures& pair) const
    {
        return MemberOf<api::MeasRefBasic>(pair.Raw(), u"mlRefIncrDistAsLines");
    }

    api::Features SeriesBy(const api::RefFeatures& pair, hxrbDistanceType method) const
    {
        // The type has to be set before the result is read, and it stays in force until the next
        // call replaces it.
        Series(pair).SetDistanceType(method);
        return ResultOf(pair, u"mlRefIncrDistAsLines");
    }

    api::Regions Circle(double radius) const
    {
        const api::Regions circle = Regions();
        // SetEllipse takes full axes, hence twice the radius.
        circle.SetEllipse(0, 100, 100, 2 * radius, 2 * radius);
        return circle;
    }

private:
    // Holds the measured side until the fixture goes, so that a test may pass a temporary to
    // Against and keep only the pair. The reference is not stored here.
    std::vector<api::Features> kept_;
};

TEST_F(ReferenceMeasures, PositionsArePairedInTurn)
{
    const auto pair = Against(Points({3, 4, 10, 1, 0, 2}), Regions({{-1, -1, 1, -1, 1, 1, -1, 1}, //
                                                                    {10, 0}}));
    Calibrate(image, 2, 2);
    // Three points meet two references, so the third point starts again at the first one: (0, 2)
    // lies 2 from the square's centre at (0, 0), which the scale turns into 4.
    EXPECT_THAT(NumbersOf(pair, u"mRefDistance"), AreNear({10, 2, 4}));
    EXPECT_THAT(PointsOf(ResultOf(pair, u"mlRefDistanceAsLine"), 1), AreNear({10, 1, 10, 0}));
}

TEST_F(ReferenceMeasures, OutlinesAreApartAtTheirEdgesOrVertices)
{
    // Nearest at a vertex, on the closing edge, crossing, and without points.
    const auto pair =
        Against(Regions({{13, 4, 16, 8, 13, 8}, {26, 5, 40, 0, 23, -3}, {}, {4, -2, 8, 2, 4, 2}}),
                Lines({{0, 0, 20, 0}, {13, 4, 14, 4}}));
    // Distance of the line's end (20, 0) from the closing edge, which runs from (23, -3) to (26,
    // 5) in the direction (3, 8). The cross product is 3 x 3 + 3 x 8 = 33.
    const double toEdge = 33 / std::hypot(3, 8);
    // The first triangle touches the second line at (13, 4), yet 4 is expected: these outlines are
    // measured against the first reference line alone.
    EXPECT_THAT(NumbersOf(pair, u"mRefMinDistance"), AreNear({4, toEdge, kMissing, 0}));
    EXPECT_THAT(NumbersOf(pair, u"mRefMaxDistance"),
                AreNear({std::hypot(16, 8), 40, kMissing, std::hypot(16, 2)}));
    // Here the vertices are measured to the line extended beyond its ends. The second outline has
    // (40, 0) on that extension and gives 0; the fourth crosses the line but gives 2, as none of
    // its vertices is nearer.
    EXPECT_THAT(NumbersOf(pair, u"mRefPerpDistance"), AreNear({4, 0, kMissing, 2}));

    const api::Features shortest = ResultOf(pair, u"mlRefMinDistanceAsLine");
    EXPECT_THAT(PointsOf(shortest, 0), AreNear({13, 4, 13, 0}));
    EXPECT_THAT(PointsOf(shortest, 1), AreNear({20 + 264 / 73.0, -99 / 73.0, 20, 0}));
    // Where the outlines cross, the shortest line shrinks to a single point.
    EXPECT_THAT(PointsOf(shortest, 3), AreNear({6, 0}));
    EXPECT_THAT(PointsOf(ResultOf(pair, u"mlRefMaxDistanceAsLine"), 0), AreNear({16, 8, 0, 0}));
    EXPECT_THAT(PointsOf(ResultOf(pair, u"mlRefPerpDistanceAsLine"), 3), AreNear({4, -2, 4, 0}));

    EXPECT_THAT(NumbersOf(Against(Circle(40), Circle(60)), u"mRefMinDistance"),
                AreNear({20}, 0.01));
    EXPECT_THAT(NumbersOf(Against(Points({0, 0}), Points({3, 4})), u"mRefMinDistance"),
                AreNear({5}));
}

// The values are those of Shapely 1.8 and NumPy.
TEST_F(ReferenceMeasures, OutlinesAgreeWithOtherTools)
{
    const Path outline = {10, 10, 40, 5, 55, 30, 35, 25, 20, 45};
    const auto toRegion =
        Against(Regions({outline}), Regions({{70, 20, 95, 40, 80, 70, 60, 55, 72, 44}}));
    EXPECT_THAT(NumbersOf(toRegion, u"mRefMinDistance"), AreNear({15.7786411722}));
    EXPECT_THAT(NumbersOf(toRegion, u"mRefMaxDistance"), AreNear({92.1954445729}));
    EXPECT_THAT(PointsOf(ResultOf(toRegion, u"mlRefMinDistanceAsLine"), 0),
                AreNear({55, 30, 70.72413793103448, 28.689655172413794}));

    const auto toLine = Against(Regions({outline}), Lines({{30, 60, 50, 52, 75, 90}}));
    EXPECT_THAT(NumbersOf(toLine, u"mRefMinDistance"), AreNear({18.0277563773}));
    EXPECT_THAT(NumbersOf(toLine, u"mRefMaxDistance"), AreNear({103.07764064}));
    // The bent reference counts as the straight line through its ends, (30, 60) and (75, 90). The
    // nearest vertex is (20, 45), at (45 x 15 - 30 x 10) / hypot(45, 30) = 6.934.
    EXPECT_THAT(NumbersOf(toLine, u"mRefPerpDistance"), AreNear({6.93375245282}));
}

TEST_F(ReferenceMeasures, GapsLieBetweenTheFacingParts)
{
    // Over the feature the slope of the reference is 3/4. The last sample is at 149/150.
    const Path feature = {0, 0, 20, 0, 40, 0};
    const Path reference = {-40, 10, 0, 10, 80, 70};
    const Path reversed = {80, 70, 0, 10, -40, 10};
    // Minimum, maximum and mean. At the last sample the gap is 10 + 0.75 x 40 x 149 / 150 = 39.8,
    // and the mean lies halfway up the slope, at 24.9.
    const Numbers vertical = {10, 10 + 30 * 149 / 150.0, 10 + 15 * 149 / 150.0};
    const auto transposed = [](Path path) {
        for (size_t i = 0; i < path.size(); i += 2)
            std::swap(path[i], path[i + 1]);
        return path;
    };
    // The first three cases must agree whichever way the reference runs and whichever axis is
    // used. A flat feature gives 0 for H. Without an axis, parallel lines give their perpendicular
    // distance, 10, and lines that do not face each other give that of their nearest ends, 5 from
    // (10, 0) to (13, 4).
    const struct {
        Path feature, reference;
        std::u16string axis;
        Numbers minMaxMean;
    } kCases[] = {
        {feature, reference, u"V", vertical},
        {feature, reversed, u"V", vertical},
        {transposed(feature), transposed(reversed), u"H", vertical},
        {feature, reference, u"H", {0, 0, 0}},
        {{0, 0, 30, 40}, {22, 46, -38, -34}, u"", {10, 10, 10}},
        {{0, 0, 10, 0}, {13, 4, 30, 4}, u"", {5, 5, 5}},
        {{0, 0}, {3, 4}, u"", {5, 5, 5}},
    };
    for (const auto& [measured, other, axis, expected] : kCases) {
        SCOPED_TRACE(testing::PrintToString(other) + ToUtf8(axis));
        const auto pair = Against(Lines({measured}), Lines({other}));
        // The kinds have to follow the order of minMaxMean, since i picks the expected value. Each
        // gap is read twice, as a number and as a line whose length must be that number.
        for (size_t i = 0; const std::u16string kind : {u"Min", u"Max", u"Mean"}) {
            const std::u16string name = u"Ref" + kind + u"Gap" + axis;
            const auto isExpected = AreNear({expected[i++]});
            EXPECT_THAT(NumbersOf(pair, u"m" + name), isExpected);
            EXPECT_THAT(NumbersOf(ResultOf(pair, u"ml" + name + u"AsLine"), u"mLnLength"),
                        isExpected);
        }
    }
}

TEST_F(ReferenceMeasures, ALineThatBendsBackIsMeasuredWhole)
{
    // Its far stretch runs against its overall direction, so the ends of the reference fall on it
    // in the wrong order.
    const Path bent = {0, 50, 0, 30, 90, 30, 90, 5, 60, 5, 40, 5, 20, 5, 10, 5, 10, 20, 100, 20};
    const auto pair = Against(Lines({bent}), Lines({{15, 0, 85, 0}}));
    EXPECT_THAT(NumbersOf(pair, u"mRefMinGap"), AreNear({5}));
    // The largest gap runs from the far start of the bent line, (0, 50), to the near end of the
    // reference, (15, 0). The smallest belongs to the stretch at y = 5.
    EXPECT_THAT(NumbersOf(pair, u"mRefMaxGap"), AreNear({std::hypot(15, 50)}));
}

TEST_F(ReferenceMeasures, TheArcSpansTheAngleBetweenTheChords)
{
    const auto pair =
        Against(Lines({{45, 45, 30, 30}, {60, 60, 80, 40}}), Lines({{50, 50, 70, 30}}));
    const api::Features arcs = ResultOf(pair, u"mlRefArcAsLine");
    // Both arcs start at the middle of the reference, (60, 40). The first pair of lines meets at
    // (50, 50) at a right angle, which gives a quarter circle of radius hypot(10, 10). The second
    // pair is parallel and has no such centre, so the arc becomes a straight line across to (70,
    // 50).
    EXPECT_THAT(NumbersOf(arcs, u"mLnLength"),
                AreNear({std::hypot(10, 10) * std::numbers::pi / 2, std::hypot(10, 10)}, 0.01));
    EXPECT_THAT(NumbersOf(arcs, u"maLnStartXY"), AreNear({60, 40, 60, 40}));
    EXPECT_THAT(NumbersOf(arcs, u"maLnEndXY"), AreNear({40, 40, 70, 50}));
}

TEST_F(ReferenceMeasures, RefuseWhatCannotBeMeasured)
{
    const auto pair = Against(Lines({{0, 0, 5, 5}}), nullptr);
    const auto distance = MemberOf<api::Measure>(pair.Raw(), u"mRefDistance");
    EXPECT_REPORTED(HXU::OwnCode(350), distance.Compute());
    // A reference without any features is reported under a different code from one that was not
    // set.
    pair.SetReferenceFeature(Regions());
    EXPECT_REPORTED(HXU::OwnCode(351), distance.Compute());
    // Switching the measure on raises no error here, but it has no effect while there is nothing
    // to measure against.
    distance.SetEnabled(true);
    EXPECT_FALSE(distance.Enabled());

    pair.SetReferenceFeature(Circle(5));
    distance.SetEnabled(true);
    EXPECT_TRUE(distance.Enabled());
    // These three fail against a region, although the plain distance accepts it.
    for (const auto name : {u"mRefPerpDistance", u"mRefMeanGap", u"mlRefArcAsLine"})
        EXPECT_ERROR(E_FAIL, ValueOf(pair, name));
    // Lines created without an image are refused and the circle remains the reference, which is
    // why the computation after this still succeeds.
    EXPECT_ERROR(E_POINTER, pair.SetReferenceFeature(api::Features::Create(CLSID_HxLines)));
    EXPECT_NO_THROW(distance.Compute());

    EXPECT_ERROR(E_INVALIDARG, Series(pair).SetStepSize(0));
    // The setter refuses 0 but accepts this tiny step; the refusal comes only when the series is
    // computed.
    Series(pair).SetStepSize(1e-9);
    EXPECT_ERROR(E_INVALIDARG, Series(pair).Compute());

    // With nothing measured, the distance is an empty list and not an error, whereas a series
    // refuses to be computed.
    const auto none = Against(Lines({}), Circle(5));
    EXPECT_THAT(NumbersOf(none, u"mRefMinDistance"), IsEmpty());
    EXPECT_EQ(ResultOf(none, u"mlRefMinDistanceAsLine").Count(), 0);
    EXPECT_ERROR(E_INVALIDARG, Series(none).Compute());
}

TEST_F(ReferenceMeasures, FollowTheReferenceItsImageAndItsCalibration)
{
    const api::Features points = Points({0, 0});
    const auto aoi = MemberOf<api::Regions>(image.Raw(), u"Aoi");
    aoi.SetBox(0, 3, 0, 9, 9);
    const auto pair = Against(points, aoi);
    const auto distance = [&] { return NumbersOf(pair, u"mRefMinDistance")[0]; };
    EXPECT_EQ(distance(), 3);
    // The box's left edge moves from 3 to 5 and then the point from 0 to 1, so the distance goes
    // 3, 5, 4. A change on either side has to reach the next reading.
    aoi.Move(2, 0);
    EXPECT_EQ(distance(), 5);
    points.Move(1, 0);
    EXPECT_EQ(distance(), 4);

    const api::Image other = NewImage(hxptGray8, 20, 20);
    const auto elsewhere = MemberOf<api::Features>(other.Raw(), u"PointFeatures");
    elsewhere.SetFeaturePoints(0, HXU::MakeArray({8.0f, 0.0f}));
    NotificationRecorder notifications(pair.Raw());
    pair.SetReferenceFeature(elsewhere);
    pair.SetReferenceFeature(elsewhere);
    EXPECT_THAT(notifications.TakeChanges(), ElementsAre(8195));
    EXPECT_EQ(distance(), 7);
    const api::SpatialCalib calibration = Calibrate(other, 2, 2);
    // Each side uses the calibration of its own image: the reference lies at 8 x 2 = 16 while the
    // point stays at 1. A scale of 3 then gives 24 - 1 = 23.
    EXPECT_EQ(distance(), 15);
    calibration.SetScaleX(3);
    EXPECT_EQ(distance(), 23);

    // The box is no longer the reference, so moving it must leave the value current.
    aoi.Move(1, 0);
    EXPECT_FALSE(MemberOf<api::Measure>(pair.Raw(), u"mRefMinDistance").IsValueStale());
}

TEST_F(ReferenceMeasures, ADuplicateGoesItsOwnWay)
{
    const api::Features reference = Points({3, 4});
    const auto pair = Against(Points({0, 0}), reference);
    {
        const api::RefFeatures duplicate = pair.Duplicate();
        // Only the pair gets the new reference. The duplicate stays with (3, 4), and follows it to
        // (6, 8) for a distance of 10.
        pair.SetReferenceFeature(Points({0, 7}));
        EXPECT_THAT(NumbersOf(pair, u"mRefDistance"), AreNear({7}));
        EXPECT_THAT(NumbersOf(duplicate, u"mRefDistance"), AreNear({5}));
        reference.Move(3, 4);
        EXPECT_THAT(NumbersOf(duplicate, u"mRefDistance"), AreNear({10}));
    }
    // The duplicate's wrapper has left its scope, and moving the reference it had followed must
    // still succeed.
    EXPECT_NO_THROW(reference.Move(1, 1));
}

TEST_F(ReferenceMeasures, ClearingTheReferenceIsAnnouncedAndCopied)
{
    const api::Features reference = Points({3, 4});
    const auto pair = Against(Points({0, 0}), reference);
    const auto distance = MemberOf<api::Measure>(pair.Raw(), u"mRefDistance");
    EXPECT_THAT(NumbersOf(pair, u"mRefDistance"), AreNear({5}));

    NotificationRecorder notifications(pair.Raw());
    pair.SetReferenceFeature(nullptr);
    pair.SetReferenceFeature(nullptr);
    // Clearing counts as one change; clearing again announces nothing.
    EXPECT_THAT(notifications.TakeChanges(), ElementsAre(8195));
    EXPECT_TRUE(distance.IsValueStale());
    EXPECT_FALSE(pair.ReferenceFeature());
    EXPECT_REPORTED(HXU::OwnCode(350), distance.Compute());

    // A duplicate of a pair without a reference has none either and reports the same code.
    const api::RefFeatures copy = pair.Duplicate();
    EXPECT_FALSE(copy.ReferenceFeature());
    EXPECT_REPORTED(HXU::OwnCode(350),
                    MemberOf<api::Measure>(copy.Raw(), u"mRefDistance").Compute());

    // The old reference is no longer followed.
    pair.SetReferenceFeature(Points({0, 7}));
    EXPECT_THAT(NumbersOf(pair, u"mRefDistance"), AreNear({7}));
    reference.Move(1, 1);
    EXPECT_FALSE(distance.IsValueStale());
}

TEST_F(ReferenceMeasures, FeaturesThatAreTheirOwnReferenceAreStillReleased)
{
    api::Regions regions = Circle(5);
    // Taken while the wrapper still exists, so that the object can be asked about after its
    // release.
    const api::ObjMgrItem item = engine.ItemOf(regions);
    // Done without Against, whose kept_ would hold the regions and hide whether their reference to
    // themselves keeps them alive.
    MemberOf<api::RefFeatures>(regions.Raw(), u"Reference").SetReferenceFeature(regions);
    regions = nullptr;
    EXPECT_FALSE(item.IsAlive());
}

TEST_F(ReferenceMeasures, SeriesBetweenLines)
{
    const auto pair = Against(Lines({{10, 10, 41, 10}, {0, 0, 5, 5}}), Lines({{90, 20, 0, 20}}));
    // The step is set through another measure of the pair and still governs the series.
    MemberOf<api::MeasRefBasic>(pair.Raw(), u"mRefDistance").SetStepSize(10);
    const auto series = [&](hxrbDistanceType method, std::u16string_view name) {
        return NumbersOf(SeriesBy(pair, method), name);
    };
    EXPECT_THAT(series(hxrbShortest, u"maLnEndXY"), AreNear({10, 20, 20, 20, 30, 20}));
    EXPECT_THAT(series(hxrbEquidistant, u"mLnEndX"), AreNear({10, 61 / 3.0, 92 / 3.0}));
    // The pass back from the reference adds three lines that run the other way, hence 90 after
    // 270.
    EXPECT_THAT(series(hxrbShortestBidir, u"mLnAngle"), AreNear({270, 270, 270, 90, 90, 90}));
    EXPECT_THAT(series(hxrbDirectional, u"mLnEndX"), AreNear({10, 20, 30, 40}));

    Series(pair).SetAutoAngle(false);
    Series(pair).SetAngle(135);
    // At 135 degrees the lines slant, so (10, 10) ends at (20, 20). The step of 10 is kept at a
    // right angle to the slant, which makes the ends 10 x sqrt(2) = 14.14 apart along the
    // reference.
    EXPECT_THAT(series(hxrbDirectional, u"mLnEndX"),
                AreNear({20, 20 + std::sqrt(200), 20 + std::sqrt(800)}));

    // One line stands in for a series that has none, and a step that gets nowhere ends it.
    Series(pair).SetStepSize(1e-30);
    EXPECT_EQ(SeriesBy(pair, hxrbDirectional).Count(), 1);
    Series(pair).SetStepSize(50);
    EXPECT_THAT(series(hxrbShortest, u"mLnLength"), AreNear({10}));
}

TEST_F(ReferenceMeasures, ParallelLinesStartAtAnyAngle)
{
    for (int degrees = 1; degrees < 360; degrees += 13) {
        const auto at = [&](double along, double across) {
            // With equal angles both points coincide, so ArcPath serves to go a distance in one
            // direction: first along the line, then at a right angle to it.
            const Path p = ArcPath(100, 100, along, degrees, degrees, 2);
            return ArcPath(p[0], p[1], across, degrees + 90, degrees + 90, 2);
        };
        const auto line = [&](double from, double to, double across) {
            return Lines(
                {{at(from, across)[0], at(from, across)[1], at(to, across)[0], at(to, across)[1]}});
        };
        const auto pair = Against(line(-70, 90, 0), line(-30, 31, 10));
        // The two lines face each other over the 61 pixels from -30 to 31. The step in effect is
        // 3, so 20 whole steps fit, which with the starting line makes 21.
        EXPECT_THAT(NumbersOf(SeriesBy(pair, hxrbDirectional), u"mLnLength"),
                    AreNear(Numbers(21, 10), 1e-3))
            << degrees;
    }
}

TEST_F(ReferenceMeasures, SeriesAgainstARegionGoAllRound)
{
    const auto rings = Against(Circle(40), Circle(60));
    // The inner circle is 2 x pi x 40 = 251.3 round, which holds 83 whole steps of 3.
    for (const auto method : {hxrbShortest, hxrbDirectional})
        EXPECT_THAT(NumbersOf(SeriesBy(rings, method), u"mLnLength"),
                    AreNear(Numbers(83, 20), 0.01));

    // The outer circle starts elsewhere, and its 83 steps gain 0.8 of one on the inner circle's.
    const auto turned = Against(Circle(40), Regions({ArcPath(100, 100, 60, 100, -259, 360)}));
    EXPECT_THAT(NumbersOf(SeriesBy(turned, hxrbEquidistant), u"mLnLength"),
                AreNear(Numbers(83, 20.1), 0.11));

    const Numbers byMap = NumbersOf(SeriesBy(rings, hxrbDistMap), u"mLnLength");
    EXPECT_NEAR(byMap.size(), 110, 6);
    EXPECT_THAT(byMap, Each(DoubleNear(20, 2)));

    // A line stays open, and the pass back, which has no line, takes none away.
    const auto dot = Against(Lines({{10, 10, 22, 10, 22, 19}}), Circle(0.25));
    // The path is 21 long and lines start every 3 from 0 to 18: five up to the corner at x = 22
    // and two on the upright part. The end itself gets none.
    EXPECT_THAT(NumbersOf(SeriesBy(dot, hxrbShortestBidir), u"mLnStartX"),
                AreNear({10, 13, 16, 19, 22, 22, 22}));
}

TEST_F(ReferenceMeasures, AStripIsMeasuredAcross)
{
    const api::Regions strip = Regions();
    strip.SetRotatableBox(0, HXU::MakeArray({50, 90, 150, 110}), 30);
    // Each point of the strip is at distance 0 from itself, so a length of 20 shows that the lines
    // go across to the opposite long side.
    const auto self = Against(strip, strip);
    const api::Features parallel = SeriesBy(self, hxrbEquidistant);
    EXPECT_THAT(NumbersOf(parallel, u"mLnLength"), AreNear(Numbers(32, 20), 0.01));
    EXPECT_EQ(SeriesBy(self, hxrbShortestBidir).Count(), 2 * 32);

    const api::Features byMap = SeriesBy(self, hxrbDistMap);
    EXPECT_NEAR(byMap.Count(), 29, 4);
    EXPECT_NEAR(MemberOf<api::Measure>(byMap.Raw(), u"mLnLength").Mean(), 20, 1.5);

    const auto walls = Against(Lines({{-20, 0, 80, 0}}), Lines({{-20, 10, 80, 10}}));
    const api::Features between = SeriesBy(walls, hxrbDistMap);
    EXPECT_NEAR(between.Count(), 30, 1);
    // Lines from the map may end half a pixel off the walls, so the bounds are just above 0.5.
    EXPECT_THAT(NumbersOf(between, u"mLnStartY"), Each(DoubleNear(0, 0.51)));
    EXPECT_THAT(NumbersOf(between, u"mLnEndY"), Each(DoubleNear(10, 0.51)));
}

} // namespace
} // namespace hx::test
