// Edges on the profiles of an image's features, and the features that show them.

#include "interfaces/HxRegionLib/display_overlays.h"
#include "tests/HxRegionLib/profiles/profiles_fixture.h"
#include "tests/support/overlays.h"

namespace hx::test {
namespace {

using namespace region;

/// Bright bars over the columns 20 to 29 and 50 to 59, in the last channel only.
api::Image Bars(hxPixelTypeCode type = hxptGray8)
{
    // Gray has its only channel at 0; another type passed here is taken to have three channels,
    // with the bars in channel 2.
    const int last = type == hxptGray8 ? 0 : 2;
    return PaintImage(type, 80, 60, 1, [last](const SamplePlace& at) {
        return at.channel == last && (at.x / 10 == 2 || at.x / 10 == 5) ? 200 : 10;
    });
}

/// Its samples have their middles on the pixels from column 1 on, and start half a pixel before.
Doubles LineAt(double y)
{
    // This gives 70 samples of length 1, and sample j has its middle at x = j + 1. The bar at
    // column 20 is first met by sample 19, so its edge lies at distance 19, which is x = 19.5; the
    // other lies at 49.
    return {0.5, y, 70.5, y};
}

// Puts an edge finder on the fixture's profiles. With the settings of FindOn a bar gives one edge,
// on the side where the line enters it, so a line from LineAt has two.
class EdgeTracking : public ProfilesTest {
protected:
    // Use must come first, as the edges belong to the profiles that it fetches. The method and the
    // match length are set before the search because it goes by them.
    void FindOn(const api::Image& source, const std::vector<Doubles>& polylines)
    {
        Use(source, polylines);
        edges = MemberOf<api::ProfileEdges>(profiles.Get(), u"ProfileEdges");
        edges.SetEdgeFindingMethod(hxpefmRisingEdges);
        edges.SetMatchLength(1);
        edges.FindEdges();
    }

    Doubles Counts() const { return Numbers(edges.EdgeCounts()); }

    static Doubles RowsOf(const api::Features& features)
    {
        // Takes the y of each first vertex. For a tic that is the end on the edge, so points and
        // tics of the same edges give equal lists.
        Doubles rows;
        for (LONG index = 0; index < features.Count(); ++index)
            rows.push_back(VerticesOf(features, index)[1]);
        return rows;
    }

    api::ProfileEdges edges;
};

TEST_F(EdgeTracking, EdgesBecomePointsAndTicMarks)
{
    FindOn(Bars(), {LineAt(20), LineAt(30)});
    EXPECT_EQ(edges.ProfilesAncestor(), profiles);
    EXPECT_REPORTED(kRawProfilesRefused, edges.RawProfiles());
    EXPECT_THAT(Numbers(edges.EdgeDistances(1)), ElementsAre(19, 49));

    const api::Points points = edges.EdgesAsHxPoints();
    EXPECT_THAT(VerticesOf(points, 3), Near({49.5, 30}));
    EXPECT_EQ(points.SourceFlags(3).As<LONG>(), lines.Identifier(1).As<LONG>());
    EXPECT_EQ(points.SourceData(3).As<double>(), 49);
    EXPECT_EQ(edges.EdgesAsHxPoints(), points);
    EXPECT_EQ(points.Count(), 4);
    EXPECT_NE(edges.EdgesAsHxPoints(hxfsAll), points);
    EXPECT_THAT(RowsOf(edges.EdgesAsHxPoints(1)), ElementsAre(30, 30));
    EXPECT_ERROR(E_INVALIDARG, edges.EdgesAsHxPoints(2));

    lines.DisplayOverlays().MasterGraphOverlay().Template(kGraphObjLineClass, 1).SetBorderColor(77);
    const api::Lines tics = edges.EdgeTicMarksAsHxLines();
    // By default a tic is 10 long and stands at 90 degrees to its line, so up the image here. The
    // settings below must reach the collection already handed out: 180 degrees and a length of 3
    // lead to x = 46.5.
    EXPECT_THAT(VerticesOf(tics, 1), Near({49.5, 20, 49.5, 10}));
    edges.SetTicMarkOrientation(180);
    edges.SetTicMarkLength(3);
    edges.SetTicMarkLabel(u"wall");
    EXPECT_EQ(tics.Count(), 4);
    EXPECT_THAT(VerticesOf(tics, 1), Near({49.5, 20, 46.5, 20}));

    tics.SetAutoDisplay(true);
    const api::GraphObj shown = ObjectsOf(tics.AutoDisplayOverlay()).at(0);
    EXPECT_EQ(shown.BorderColor(), 77);
    EXPECT_EQ(shown.Label().Text(), u"wall");
}

TEST_F(EdgeTracking, ATicAtACornerHalvesTheAngleTheShortWayRound)
{
    // The directions are 315 and 45 degrees.
    FindOn(Bars(), {{1, 10, 4, 13, 7, 10}});
    // Each leg is sqrt(18) long, so the first edge is on the corner, and the second is moved back
    // to the end. Halfway between 315 and 45 the short way is 0, and 90 more points up to (4, 3);
    // the plain mean, 180, would lead down to (4, 23).
    edges.AddEdges(MakeArray({std::sqrt(18.0), 100.0}));
    const api::Lines tics = edges.EdgeTicMarksAsHxLines();
    EXPECT_THAT(VerticesOf(tics, 0), Near({4, 13, 4, 3}));
    EXPECT_THAT(VerticesOf(tics, 1), Near({7, 10, 7 - std::sqrt(50), 10 - std::sqrt(50)}));
}

// Worked by hand, and by a separate program that agreed on 300 random lines and outlines. A pixel
// is 0.5 wide and 2 high, so the line's legs are 10 and 20 long; at the corner the tic halves the
// turn from 0 to 270 degrees, and a distance past the end is moved to it.
TEST_F(EdgeTracking, TicsFollowTheCalibratedLengthAndTheClosingSide)
{
    FindOn(Bars(), {{10, 10, 30, 10, 30, 20}});
    Calibrate(0.5, 2);
    profiles.SetCalibratedLength(true);
    // The first leg crosses the bar at column 20, so whatever the search found is removed before
    // edges are placed.
    edges.RemoveEdges();
    edges.AddEdges(MakeArray({5, 10, 20, 40}));
    EXPECT_THAT(Numbers(edges.EdgeDistances(0)), ElementsAre(5, 10, 20, 30));
    const api::Lines tics = edges.EdgeTicMarksAsHxLines();
    const double kDiagonal = 10 / std::sqrt(2);
    EXPECT_THAT(VerticesOf(tics, 0), Near({20, 10, 20, 0}));
    EXPECT_THAT(VerticesOf(tics, 1), Near({30, 10, 30 + kDiagonal, 10 - kDiagonal}));
    EXPECT_THAT(VerticesOf(tics, 2), Near({30, 15, 40, 15}));
    EXPECT_THAT(VerticesOf(tics, 3), Near({30, 20, 40, 20}));

    // Round an outline the start and the end are one place, between its last and first sides.
    const auto regions = MemberOf<api::Regions>(image.Get(), u"RegionFeatures");
    regions.SetFeaturePoints(0, MakeArray(Doubles{10, 10, 20, 10, 20, 20, 10, 20}));
    profiles = MemberOf<api::LineProfiles>(regions.Get(), u"Profiles");
    edges = MemberOf<api::ProfileEdges>(profiles.Get(), u"ProfileEdges");
    // These new profiles count in pixels, so the outline is 40 round. Distance 35 is 5 along the
    // closing side, at (10, 15). At the first corner the directions are 90 and 0, which halve to
    // 45, and the tic stands at 135.
    edges.AddEdges(MakeArray({0, 35, 40}));
    const api::Lines round = edges.EdgeTicMarksAsHxLines();
    EXPECT_THAT(VerticesOf(round, 0), Near({10, 10, 10 - kDiagonal, 10 - kDiagonal}));
    EXPECT_THAT(VerticesOf(round, 1), Near({10, 15, 0, 15}));
    EXPECT_THAT(VerticesOf(round, 2), Near({10, 10, 10 - kDiagonal, 10 - kDiagonal}));
}

TEST_F(EdgeTracking, EdgesGoWithTheirFeatures)
{
    FindOn(Bars(), {LineAt(10), LineAt(20), LineAt(30), LineAt(40)});
    const api::Points points = edges.EdgesAsHxPoints();
    const api::Lines tics = edges.EdgeTicMarksAsHxLines();
    // This third edge on the line at y = 40 shows that placed edges stay with their line when an
    // earlier line is removed.
    edges.AddEdges(5, 3);

    NotificationRecorder notices(edges.Get());
    lines.RemoveFeature(1);
    EXPECT_THAT(RowsOf(points), ElementsAre(10, 10, 30, 30, 40, 40, 40));
    EXPECT_EQ(RowsOf(tics), RowsOf(points));
    EXPECT_THAT(notices.TakeChanges(),
                ElementsAre(IHxProfileEdges::kIdEdgeCounts, IHxProfileEdges::kIdIsStale));
    EXPECT_THAT(Counts(), ElementsAre(2, 2, 3));

    // The moved line has the very values that it had, and must still be searched again.
    lines.SetFeaturePoints(0, MakeArray(LineAt(15)));
    EXPECT_EQ(points.Count(), 5);
    EXPECT_EQ(edges.FindEdges(), 6);
    EXPECT_THAT(RowsOf(points), ElementsAre(30, 30, 40, 40, 15, 15));

    // Without the flags a moved line keeps its old edges until the next search.
    edges.SetOptionFlags(hxpeofNoOptionFlags);
    lines.Move(0, 1);
    EXPECT_THAT(Counts(), ElementsAre(2, 2, 2));
    edges.FindEdges();
    EXPECT_THAT(RowsOf(tics), ElementsAre(16, 16, 31, 31, 41, 41));
}

TEST_F(EdgeTracking, PlacedEdgesOnANewLineSurviveChangesOfOthers)
{
    FindOn(Bars(), {LineAt(10)});
    lines.As<api::HasObject>().SetNotifyEnabled(false);
    lines.SetFeaturePoints(1, MakeArray(LineAt(20)));
    lines.As<api::HasObject>().SetNotifyEnabled(true);
    EXPECT_EQ(edges.AddEdges(5, 1), 1);
    lines.SetFeaturePoints(0, MakeArray(LineAt(11)));
    EXPECT_THAT(Counts(), ElementsAre(0, 1));
}

TEST_F(EdgeTracking, NewValuesClearEdgesOnlyWhenAsked)
{
    FindOn(Bars(), {LineAt(10)});
    const auto paint = [&](int x) {
        image.CreateDataAccess().WriteArea(x, 10, x, 10, MakeArray({uint8_t{200}}));
    };
    paint(40);
    EXPECT_TRUE(edges.IsStale());
    EXPECT_THAT(Counts(), ElementsAre(2));
    EXPECT_EQ(edges.FindEdges(), 3);

    edges.SetOptionFlags(hxpeofAutoClearOnLuminanceChange);
    const api::Points points = edges.EdgesAsHxPoints();
    paint(5);
    EXPECT_EQ(points.Count(), 0);
    EXPECT_EQ(edges.FindEdges(), 4);
}

TEST_F(EdgeTracking, DistancesAndTolerancesFollowTheUnitOfLength)
{
    FindOn(Bars(), {LineAt(10)});
    Calibrate(0.5, 0.5);
    profiles.SetCalibratedLength(true);
    edges.FindEdges();
    EXPECT_THAT(Numbers(edges.EdgeDistances(0)), ElementsAre(9.5, 24.5));
    EXPECT_THAT(VerticesOf(edges.EdgesAsHxPoints(), 1), Near({49.5, 10}));
    // 9.5 is 0.9 away from 10.4, and 24.5 is 1.1 away from 25.6. At half a unit to the pixel, a
    // tolerance of 2 covers the first gap but not the second.
    EXPECT_EQ(edges.RemoveEdges(MakeArray({10.4, 25.6}), kMissing, 2), 1);
}

TEST_F(EdgeTracking, TheChannelOfInterestAlwaysExists)
{
    FindOn(Bars(hxptRGB8), {LineAt(10)});
    EXPECT_THAT(Counts(), ElementsAre(0));
    EXPECT_ERROR(E_INVALIDARG, edges.SetChannelOfInterest(3));
    edges.SetChannelOfInterest(2);
    EXPECT_EQ(edges.FindEdges(), 2);
    EXPECT_EQ(edges.Duplicate().FindEdges(), 2);

    const api::LineProfiles gray = profiles.Duplicate();
    gray.SetInterpretation(hxpcGray);
    // Gray leaves one channel, so the choice of channel 2 falls back to 0. The bars still show
    // there, at about 31.7 against 10.
    profiles.CopyFrom(gray);
    EXPECT_EQ(edges.FindEdges(), 2);
    EXPECT_EQ(edges.ChannelOfInterest(), 0);
}

TEST_F(EdgeTracking, AnOutlineHasEdgesAcrossItsStart)
{
    const api::Image bars = Bars();
    const auto regions = MemberOf<api::Regions>(bars.Get(), u"RegionFeatures");
    // The outline starts where the bar does, so its first sample is bright and its last one dark.
    // The edge at 0 is found only because the two ends are joined.
    regions.SetFeaturePoints(0,
                             MakeArray(Doubles{19.5, 10, 25.5, 10, 25.5, 20, 10.5, 20, 10.5, 10}));
    profiles = MemberOf<api::LineProfiles>(regions.Get(), u"Profiles");
    edges = MemberOf<api::ProfileEdges>(profiles.Get(), u"ProfileEdges");
    EXPECT_EQ(edges.WeightingFlags(), hxpewfWrapAtEnds);
    edges.SetEdgeFindingMethod(hxpefmRisingEdges);
    edges.SetMatchLength(1);
    edges.FindEdges();
    edges.AddEdges(45);
    EXPECT_THAT(Numbers(edges.EdgeDistances(0)), ElementsAre(0, 45));
    // The sides before the closing one add up to 6 + 10 + 15 + 10 = 41, so 45 is 4 further on from
    // x = 10.5.
    EXPECT_THAT(VerticesOf(edges.EdgesAsHxPoints(), 1), Near({14.5, 10}));
}

TEST_F(EdgeTracking, WithoutItsProfilesTheObjectStandsAlone)
{
    FindOn(Bars(), {LineAt(10)});
    EXPECT_REPORTED(hxheConnectionRefused, engine.CreateObject(u"HxProfileEdges", lines));
    const api::ProfileEdges copy = edges.Duplicate();
    edges.EdgesAsHxPoints();
    image.Close();
    for (const api::ProfileEdges& orphan : {edges, copy}) {
        EXPECT_EQ(orphan.ProfilesAncestor(), nullptr);
        EXPECT_EQ(orphan.FindEdges(), 0);
        // Raw profiles are refused while there is an ancestor and accepted without one. The step
        // from 0 to 9 is the single rising edge.
        orphan.SetRawProfiles(MakeArray({0, 0, 9, 9}));
        EXPECT_EQ(orphan.FindEdges(), 1);
    }
}

} // namespace
} // namespace hx::test
