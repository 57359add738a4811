/*
 * Checks the measures of line features: lengths, angles, positions, chords and fitted arcs, and
 * how they react to changes. Numeric results follow the calibration of the image, except the one
 * named as uncalibrated, while results that are features themselves stay in pixels. The later
 * tests change the lines or the scale after a first computation, and check that held results are
 * brought up to date and that listeners hear of it once per change.
 */
#include "interfaces/HxRegionLib/measures.h"
#include "platform/com/connection_point.h"
#include "platform/text/encoding.h"
#include "tests/HxRegionLib/measures/basic/measuring.h"

namespace hx::test {
namespace {

using testing::ElementsAre;
using LineMeasures = MeasuringTest;

/// How many members each announcement of stale values names, and why.
class StaleLog final : public Implements<_IHxMeasuresEvents> {
public:
    HRESULT MeasuresGoneStale(IHxMeasures*, VARIANT stale,
                              hxMeasurementDependencyFlags reason) override
    {
        // Only the number of members is kept, so the log does not depend on the array after the
        // call returns.
        heard.emplace_back(ShapeOf(ArrayOf(stale)).ElementCount(), reason);
        return S_OK;
    }
    HRESULT SelectChanged(IHxMeasures*) override { return S_OK; }
    HRESULT ComputeDone(IHxMeasures*) override { return S_OK; }
    HRESULT FilterDone(IHxMeasures*) override { return S_OK; }

    std::vector<std::pair<size_t, hxMeasurementDependencyFlags>> heard;
};

TEST_F(LineMeasures, FollowFromTheCalibratedVertices)
{
    const api::Features lines = Lines({{1, 6, 4, 6, 4, 2}, {}, {7, 8}});
    Calibrate(image, 2, 3);
    // From (1, 6) to (4, 2) is 3 by 4 pixels, which the scales 2 and 3 turn into 6 by 12.
    const double chord = std::hypot(6, 12);
    // The calibrated vertices are (2, 18), (8, 18) and (8, 6). The position weights each segment's
    // midpoint by its length: x = (6 * 5 + 12 * 8) / 18 = 7. The corner is a right angle, so the
    // chord is the diameter of the fitted circle and the arc is 180 degrees. An empty path gives
    // zeros and a single vertex its own place, but neither has an arc.
    const std::pair<std::u16string_view, Numbers> kExpected[] = {
        {u"mLnLengthUncalib", {7, 0, 0}},
        {u"mLnLength", {18, 0, 0}},
        {u"mLnAngle", {63.43495, 0, 0}},
        {u"mLnSegmentCount", {2, 0, 0}},
        {u"mLnStartX", {2, 0, 14}},
        {u"mLnStartY", {18, 0, 24}},
        {u"maLnStartXY", {2, 18, 0, 0, 14, 24}},
        {u"mLnEndX", {8, 0, 14}},
        {u"mLnEndY", {6, 0, 24}},
        {u"maLnEndXY", {8, 6, 0, 0, 14, 24}},
        {u"mLnPositionX", {7, 0, 14}},
        {u"mLnPositionY", {14, 0, 24}},
        {u"maLnPositionXY", {7, 14, 0, 0, 14, 24}},
        {u"mLnChordLength", {chord, 0, 0}},
        {u"mLnChordRatio", {chord / 18, 0, 0}},
        {u"mLnBestFitArcCenterX", {5, kMissing, kMissing}},
        {u"mLnBestFitArcCenterY", {12, kMissing, kMissing}},
        {u"mLnBestFitArcRadius", {chord / 2, kMissing, kMissing}},
        {u"mLnBestFitArcAngle", {180, kMissing, kMissing}},
    };
    for (const auto& [name, expected] : kExpected) {
        EXPECT_THAT(NumbersOf(lines, name), AreNear(expected)) << ToUtf8(name);
        // A collection without lines gives an empty result, unlike an empty line, which has an
        // entry.
        EXPECT_THAT(NumbersOf(Lines({}), name), testing::IsEmpty());
    }

    EXPECT_THAT(LocationsOf(ResultOf(lines, u"mpLnStartAsPoint")), AreNear({1, 6, 0, 0, 7, 8}));
    EXPECT_THAT(LocationsOf(ResultOf(lines, u"mpLnEndAsPoint")), AreNear({4, 2, 0, 0, 7, 8}));
    // Weighted with pixel lengths 3 and 4: x = (3 * 2.5 + 4 * 4) / 7. Unequal scales shift the
    // weights, so the calibrated position is not simply this one multiplied.
    EXPECT_THAT(LocationsOf(ResultOf(lines, u"mpLnPositionAsPoint")),
                AreNear({23.5 / 7, 34.0 / 7, 0, 0, 7, 8}));
    EXPECT_THAT(PointsOf(ResultOf(lines, u"mlLnChordAsLine"), 0), AreNear({1, 6, 4, 2}));
}

TEST_F(LineMeasures, AnglesKeepTheirSenseOnTheScreenInAnyUnit)
{
    const api::Features straight =
        Lines({{5, 5, 9, 5}, {5, 5, 8, 1}, {5, 5, 1, 5}, {5, 5, 5, 9}, {5, 5}});
    // Vertices on a line, whose calibrated floats may not be, have no arc.
    const api::Features arcs = Lines({ArcPath(90, 80, 50, 10, 40, 3),
                                      ArcPath(90, 80, 50, 200, -130, 12),
                                      {170, 150, 171, 152, 175, 160},
                                      {10, 10, 12, 11, 16, 13, 20, 15, 30, 20}});
    // Both scales have the same size in each pair, so angles must not change, whatever the signs.
    // Up on the screen is positive: from (5, 5) to (8, 1) is 53.13 degrees.
    for (const auto& [x, y] : {std::pair(1.0, 1.0), {2, -2}, {-1e-4, 1e-4}, {-3, -3}}) {
        SCOPED_TRACE(x);
        Calibrate(image, x, y);
        EXPECT_THAT(NumbersOf(straight, u"mLnAngle"), AreNear({0, 53.1301, 180, 270, 0}));
        EXPECT_THAT(NumbersOf(arcs, u"mLnBestFitArcAngle"),
                    AreNear({30, -330, kMissing, kMissing}, 0.01));
        // The tolerance shrinks with the scale. At 1e-4 the radius is only 0.005, and a fixed 0.01
        // would accept even zero.
        EXPECT_THAT(
            NumbersOf(arcs, u"mLnBestFitArcRadius"),
            AreNear({50 * std::abs(x), 50 * std::abs(x), kMissing, kMissing}, 0.01 * std::abs(x)));
    }
}

// Vertices on a circle give that circle, however short the arc and whatever the unit.
TEST_F(LineMeasures, TheArcIsFittedInCalibratedUnits)
{
    const api::Features arc = Lines({ArcPath(50, 60, 100, 10, 40, 40)});
    EXPECT_THAT(NumbersOf(arc, u"mLnBestFitArcRadius"), AreNear({100}, 1e-3));
    EXPECT_THAT(NumbersOf(arc, u"mLnBestFitArcCenterX"), AreNear({50}, 1e-3));
    EXPECT_THAT(NumbersOf(arc, u"mLnBestFitArcCenterY"), AreNear({60}, 1e-3));
    EXPECT_THAT(NumbersOf(arc, u"mLnBestFitArcAngle"), AreNear({30}, 1e-3));
    // The radius of 100 becomes 0.1 and its tolerance shrinks alike, while the angle has no unit
    // and must stay at 30.
    Calibrate(image, 0.001, 0.001);
    EXPECT_THAT(NumbersOf(arc, u"mLnBestFitArcRadius"), AreNear({0.1}, 1e-7));
    EXPECT_THAT(NumbersOf(arc, u"mLnBestFitArcAngle"), AreNear({30}, 1e-3));
}

TEST_F(LineMeasures, AResultIsRefilledAndAnnouncedOnce)
{
    const api::Features lines = Lines({{0, 0, 9, 9, 3, 4}, {0, 0, 6, 8}, {0, 0, 1, 0}});
    const api::Features chords = ResultOf(lines, u"mlLnChordAsLine");
    EXPECT_THAT(NumbersOf(chords, u"mLnLength"), AreNear({5, 10, 1}));

    // Recording starts after the first fill, so the single notification below covers both the
    // removal and the new request.
    NotificationRecorder notifications(chords.Raw());
    lines.RemoveFeature(0);
    // The same collection must come back with new content, so that a caller who holds it sees the
    // change.
    EXPECT_EQ(ResultOf(lines, u"mlLnChordAsLine"), chords);
    EXPECT_EQ(notifications.Take().size(), 1);
    EXPECT_THAT(NumbersOf(chords, u"mLnLength"), AreNear({10, 1}));

    lines.Reset();
    EXPECT_THAT(NumbersOf(ResultOf(lines, u"mlLnChordAsLine"), u"mLnLength"), testing::IsEmpty());
}

TEST_F(LineMeasures, ACollectionHearsOnceOfEachNewScale)
{
    const api::Features line = Lines({{10, 10, 13, 6}});
    const auto measures = MemberOf<api::Measures>(line.Raw(), u"Measures");
    const auto log = Make<StaleLog>();
    // Declared after measures and log, so the connection ends before either handle is released.
    const EventConnection connection(measures.Raw(), _IHxMeasuresEvents::kIid, log.Get());
    measures.Select(SafeArray::From(
        std::vector<std::u16string>{u"mLnLength", u"mLnAngle", u"mLnLengthUncalib"}));
    const auto column = [&](std::u16string_view name) {
        return HXU::ToVector<double>(measures.Item(name).Get(u"value"));
    };

    measures.Compute();
    EXPECT_THAT(column(u"mLnLength"), AreNear({5}));
    EXPECT_THAT(column(u"mLnAngle"), AreNear({53.130102}, 1e-6));

    const api::SpatialCalib calibration = Calibrate(image, 2, 2);
    // Brings the members up to date again, so that the second change of scale finds current values
    // to make stale.
    measures.Compute();
    calibration.SetScaleY(-2);
    // Two of the three selected members depend on the calibration. The uncalibrated length does
    // not and is left out of both announcements.
    EXPECT_THAT(log->heard, ElementsAre(std::pair(size_t{2}, hxmdfSpatialCalib), //
                                        std::pair(size_t{2}, hxmdfSpatialCalib)));
    // Flipping the sign of the Y scale leaves the length at 5 * 2 and does not mirror the angle.
    EXPECT_THAT(column(u"mLnLength"), AreNear({10}));
    EXPECT_THAT(column(u"mLnAngle"), AreNear({53.130102}, 1e-6));
    EXPECT_THAT(column(u"mLnLengthUncalib"), AreNear({5}));
}

} // namespace
} // namespace hx::test
