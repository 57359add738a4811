// Members of a collection at the edges of their arguments, and what each of them tells.

#include "interfaces/host/undoable.h"
#include "tests/HxRegionLib/features/features_fixture.h"
#include "tests/support/overlays.h"

namespace hx::test {
namespace {

using testing::ElementsAre;
using Members = FeaturesTest;

// Setup and edit are separate steps: the log is attached between them, so a row's list holds the
// events of its edit alone. An empty list is a real expectation, namely that nothing is announced.
TEST_F(Members, EditsAtTheEdgesAnnounceWhatTheyDid)
{
    using Edit = std::function<void(const api::Regions&)>;
    const auto none = [](const api::Regions&) {};
    const auto removeFirst = [](const api::Regions& r) { r.RemoveFeature(0); };
    const auto reset = [](const api::Regions& r) { r.Reset(); };
    const auto names = [](const api::Regions& r) {
        r.As<api::BasicFeatures>().SetFeatureNames(0, u"nucleus");
    };
    // One calibration object serves both setup and edit through the captured reference, so the
    // second call hands over the very same object.
    const api::SpatialCalib calibration = Calibration(2, 2);
    const auto calibrate = [&](const api::Regions& r) { r.SetSpatialCalibration(calibration); };
    const struct {
        const char* name;
        int boxes;
        Edit setup;
        Edit edit;
        std::vector<std::string> events;
    } cases[] = {
        {"reset while reset", 0, none, reset, {}},
        {"reset of one", 1, none, reset, {"Removed 0"}},
        {"reset of none", 1, removeFirst, reset, {"Property 8021 -1"}},
        {"move of none", 1, removeFirst, [](auto& r) { r.Move(3, 3); }, {"Moved -1"}},
        {"merge of overlaps",
         2,
         [](auto& r) { r.SetBox(1, 2, 2, 8, 8); },
         [](auto& r) { r.Merge(); },
         {"Restructured 1"}},
        {"merge of nothing", 2, none, [&](auto& r) { r.Merge(NewRegions()); }, {}},
        {"removal of the deselected",
         5,
         [](auto& r) {
             // Features 1 and 3 go in one removal, which is announced once with -1. Removal by
             // index names its feature instead, as the row below shows with 3.
             r.SetSelected(MakeArray({1, 3}), false);
         },
         [](auto& r) { r.RemoveFeature(); },
         {"Removed -1"}},
        {"removal by index", 5, none, [](auto& r) { r.RemoveFeature(3); }, {"Removed 3"}},
        {"the same name again", 1, names, names, {}},
        {"the same source data again",
         1,
         [](auto& r) {
             // Setup and edit build separate arrays with equal contents, so silence in this row
             // needs a comparison by value, not by array identity.
             r.SetSourceData(0, MakeArray({1, 2}));
         },
         [](auto& r) {
             r.SetSourceData(0, MakeArray({1, 2}));
         },
         {}},
        {"the same calibration again", 1, calibrate, calibrate, {}},
        {"no calibration",
         1,
         calibrate,
         [](auto& r) { r.SetSpatialCalibration(nullptr); },
         {"Property 8029 -1"}},
        {"the display limit armed",
         1,
         none,
         [](auto& r) { r.SetSetFromMaskMethod(hxsfmmGetOrSetNoDisplayLimit); },
         {}},
    };
    for (const auto& [name, boxes, setup, edit, events] : cases) {
        const api::Regions regions = RowOfBoxes(boxes);
        setup(regions);
        // The log has to come after setup. Attached earlier, it would also record the setup's own
        // events, such as the removal that empties the collection.
        EventLog log(regions);
        edit(regions);
        // Whole lists are compared, so an extra, missing or reordered event fails the row just as
        // a wrong one does.
        EXPECT_EQ(log.Take(), events) << name;
    }
}

// Source and target are the same object here, so a method that changed its target while still
// reading the source would show up as lost or repeated pixels.
TEST_F(Members, TheCollectionItselfIsASourceLikeAnyOther)
{
    const std::string_view picture = "##.# ##.. ...#";
    for (const hxOptionFlags form : {hxofNoFlags, hxofKeepRegionsAsUnion}) {
        SCOPED_TRACE(form);
        const api::Regions regions = RegionsOf(picture, form);
        // Copy, intersection and union with itself must leave a set as it is. Only MaskOff below
        // empties it, since every pixel is then also in the source.
        regions.CopyFrom(regions);
        regions.Intersect(regions);
        regions.Merge(regions);
        EXPECT_EQ(PictureOf(regions, 4, 3), picture);
        EXPECT_EQ(regions.Count(), 3);
        regions.MaskOff(regions);
        EXPECT_TRUE(regions.IsEmpty());
    }
    // With duplicates kept, two boxes merged with themselves give 2 + 2 = 4. The count also shows
    // that features added by the merge are not read again as source.
    const api::Regions doubled = RowOfBoxes(2, hxofKeepDuplicatesOnMerge);
    doubled.Merge(doubled);
    EXPECT_EQ(doubled.Count(), 4);
}

TEST_F(Members, StatusBitsReshapeTheType)
{
    const api::Regions regions = NewRegions();
    regions.SetEllipse(0, 20, 20, 8, 8);
    // Same numbers as feature 0 plus one more argument, and that argument alone makes the type a
    // free one. Features 2 and 3 differ in the same way.
    regions.SetEllipse(1, 20, 20, 8, 8, 0.5);
    regions.SetRoundedRect(2, MakeArray({0, 0, 10, 10}), MakeArray({2, 2}));
    regions.SetRoundedRect(3, MakeArray({0, 0, 10, 10}), MakeArray({2, 2}), 10);
    EXPECT_THAT(LongsOf(regions.Type()),
                ElementsAre(hxftEllipse, hxftFreeEllipse, hxftRoundedBox, hxftFreeRoundedBox));

    // Both bits go to all three listed features, and the type takes up the one that fits: the
    // ellipse becomes a circle, the rounded boxes become squares. Feature 1 is not listed and
    // keeps its type.
    regions.SetFeatureStatusFlags(MakeArray({0, 2, 3}), hxfsfCircle | hxfsfSquare, -1);
    EXPECT_THAT(LongsOf(regions.Type()),
                ElementsAre(hxftCircle, hxftFreeEllipse, hxftRoundedSquare, hxftFreeRoundedSquare));
    // Asked with hxfsAll, the type is one value for the whole collection instead of an array, and
    // four differing types give the multiple one.
    EXPECT_EQ(regions.Type(hxfsAll).As<LONG>(), hxftMultipleRegions);
}

TEST_F(Members, OnlyPointsTakeAndGiveAWholeSet)
{
    const api::Points points = NewPoints();
    // Index -1 addresses the whole set: ten coordinates make five points, and the getter below
    // answers with the number of points, not of coordinates.
    points.SetFeaturePoints(-1, MakeArray(Floats{1, 1, 2, 2, 3, 3, 4, 4, 5, 5}));
    EXPECT_EQ(points.GetFeaturePoints(-1), 5);
    EventLog log(points);
    // An empty array is valid input. It empties the collection and is announced like any other
    // restructuring.
    points.SetFeaturePoints(-1, MakeArray(Floats()));
    EXPECT_EQ(points.Count(), 0);
    EXPECT_THAT(log.Take(), ElementsAre("Restructured 0"));

    const api::Lines lines = NewLines();
    // The fifth value has no partner to make a coordinate pair, so the line read back ends after
    // 4.
    AppendPoints(lines, {1, 2, 3, 4, 5});
    EXPECT_THAT(PointsOf(lines, 0), ElementsAre(1, 2, 3, 4));
    EXPECT_REPORTED(OwnCode(206), lines.GetFeaturePoints(-1));
    EXPECT_REPORTED(OwnCode(206), lines.SetFeaturePoints(-1, MakeArray(Floats{1, 2})));
}

TEST_F(Members, AnswerWithoutFeatures)
{
    const api::Regions reset = NewRegions();
    Variant runs;
    EXPECT_EQ(reset.GetLineSegments(), 1);
    EXPECT_EQ(reset.GetLineSegments(&runs), 0);
    // Bounds include their last pixel, so an empty area needs a right edge one less than the left:
    // -1 - 0 + 1 = 0 columns.
    EXPECT_THAT(BoundsOf(Create<api::Regions>(u"HxRegions")), ElementsAre(0, 0, -1, -1));
    EXPECT_EQ(reset.Signature(), 0);
    EXPECT_FALSE(reset.AccessMaskedImageData().Mask());

    const api::Regions regions = RowOfBoxes(3);
    // Nothing is deselected, so the query yields a collection with no features that still does not
    // count as reset. The two states are distinct.
    const auto deselected = api::Regions::Query(regions.GetFeatures(hxfsDeselected));
    EXPECT_EQ(deselected.Count(), 0);
    EXPECT_FALSE(deselected.IsReset());
    EXPECT_ERROR(E_INVALIDARG, regions.Signature(3));
    float left, top, right, bottom;
    regions.GetFeatureBoundingBox(2, left, top, right, bottom);
    EXPECT_THAT(Floats({left, top, right, bottom}), ElementsAre(20, 0, 24, 4));

    // A box is its own mask; without features there is nothing to read.
    EXPECT_FALSE(RowOfBoxes(1).AccessMaskedImageData().Mask());
    regions.RemoveFeature(MakeArray({0, 1, 2}));
    // Emptied by removal, the collection reports an error here, while the reset one above answered
    // without a mask.
    EXPECT_REPORTED(OwnCode(205), regions.AccessMaskedImageData());

    const api::Regions united = RegionsOf("#.#", hxofKeepRegionsAsUnion);
    // The 7 is a marker. In union form no closest feature is found although there are pixels, and
    // the distance must then keep the value it came in with.
    double distance = 7;
    float x = 0, y = 0;
    LONG vertex = 0;
    bool direct = false;
    EXPECT_EQ(united.PointClosestToPoint(1, 1, distance, x, y, vertex, direct), -1);
    EXPECT_EQ(distance, 7);
}

TEST_F(Members, RefuseWhatTheyCannotUse)
{
    const api::Regions regions = RowOfBoxes(3);
    // Taken before the refused calls and compared after the last of them: a call that fails must
    // not count as a change.
    const LONG stamp = regions.ChangeCounter();
    EXPECT_REPORTED(OwnCode(201), regions.CopyFrom(Variant::Missing()));
    EXPECT_ERROR(E_INVALIDARG, regions.CleanUpBordersAndNoise(Variant::Missing(), hxrbNorth, -1));
    EXPECT_ERROR(E_INVALIDARG, regions.SetSetFromMaskMethod(hxsfmmLinesExtremeBoundaryAvg));
    // A bounds rectangle needs four values and gets three. The next call has three features but
    // only two flags.
    EXPECT_REPORTED(hxheTooFewElements,
                    regions.CreateFeatureMask(hxfmfNoFlags, hxfsAll, MakeArray({1, 2, 3})));
    EXPECT_REPORTED(hxheTooFewElements,
                    regions.SetSourceFlags(MakeArray({0, 1, 2}), -1, MakeArray({1, 2})));

    Variant points;
    // NaN makes every ordered comparison false, so a check for too small or too large does not
    // catch it unless it is written with that in mind.
    for (const double count : {double(NAN), -3.0, 1e12})
        EXPECT_ERROR(E_INVALIDARG, regions.GetFeaturePointsEx(0, &points, hxotSetNumbers, count));
    // A spacing of 0 would never get round the outline, and 1e-12 would ask for more than 10^13
    // points on a box this small.
    for (const double spacing : {double(NAN), 0.0, 1e-12})
        EXPECT_ERROR(E_INVALIDARG, regions.GetFeaturePointsEx(0, &points, hxotSetSpacing, spacing));
    EXPECT_EQ(regions.ChangeCounter(), stamp);
}

TEST_F(Members, MasksAndMethodsAreAsAskedFor)
{
    const api::Regions regions = RowOfBoxes(2);
    const auto mask = api::BitMask::Query(
        regions.CreateFeatureMask(hxfmfReturnHxBitMask, hxfsAll, MakeArray({1, 2, 30, 40})));
    // The mask has exactly the bounds asked for, although the boxes lie only partly inside them.
    EXPECT_THAT(LongsOf(mask.BoundsRect()), ElementsAre(1, 2, 30, 40));
    EXPECT_EQ(PictureOf(regions, 12, 1), "#####.....##");

    const api::Lines lines = NewLines();
    EventLog log(lines);
    lines.SetSetFromMaskMethod(hxsfmmLinesExtremeBoundaryAvg);
    EXPECT_THAT(log.Take(), ElementsAre("Property 8046 -1"));
    EXPECT_EQ(lines.SetFromMaskMethod(), hxsfmmLinesExtremeBoundaryAvg);
}

TEST_F(Members, AnOwnDisplayLimitComesBeforeTheHostsSetting)
{
    const auto points = Create<api::Points>(u"HxPoints");
    points.SetAutoDisplay(true);
    const auto shown = [&] {
        points.SetFeaturePoints(-1, MakeArray(Floats{0, 0, 1, 1, 2, 2}));
        return points.AutoDisplayOverlay().Count();
    };
    // This value arms a switch rather than choosing a method: the next read or write of the source
    // flags concerns the display limit, and that one access uses the switch up.
    const auto nextIsTheLimit = [&] { points.SetSetFromMaskMethod(hxsfmmGetOrSetNoDisplayLimit); };

    nextIsTheLimit();
    // Three points exceed a limit of 2, and then none of them is shown, not the first two.
    points.SetSourceFlags(2);
    EXPECT_EQ(shown(), 0);
    nextIsTheLimit();
    // Armed, the getter returns the limit. The same getter on the next line is no longer armed and
    // returns the flags of the three points.
    EXPECT_EQ(points.SourceFlags().As<LONG>(), 2);
    EXPECT_THAT(LongsOf(points.SourceFlags()), ElementsAre(0, 0, 0));

    nextIsTheLimit();
    points.SetSourceFlags(-1);
    EXPECT_EQ(shown(), 3);
    points.SetSourceFlags(hxfsAll, -1, 4);
    EXPECT_THAT(LongsOf(points.SourceFlags()), ElementsAre(4, 4, 4));
}

TEST_F(Members, ConnectivityChangedInRecordFormKeepsEachFeaturesPixels)
{
    const api::Regions regions = RegionsOf("#.. .#. ... ###");
    // Pixels (0,0) and (1,1) touch at a corner and would be one region under the new connectivity.
    // The existing features stay apart, so removing feature 0 takes only (0,0) away.
    regions.SetOptionFlags(hxofConnect8, hxofConnect8);
    EXPECT_EQ(regions.Count(), 3);
    regions.RemoveFeature(0);
    EXPECT_EQ(PictureOf(regions, 3, 4), "... .#. ... ###");
}

TEST_F(Members, MovesAndFillingReachBoxesAndSignatures)
{
    const api::Regions united = RegionsOf("##.. ##.# ...#", hxofKeepRegionsAsUnion);
    // Feature 1 covers column 3, rows 1 to 2. Moved by (2, 3) it covers column 5, rows 4 to 5, so
    // its box must follow the move.
    united.Move(2, 3);
    float left, top, right, bottom;
    united.GetFeatureBoundingBox(1, left, top, right, bottom);
    EXPECT_THAT(Floats({left, top, right, bottom}), ElementsAre(5, 4, 5, 5));
    EXPECT_THAT(BoundsOf(united), ElementsAre(2, 3, 5, 5));

    const api::Regions ring = RegionsOf("### #.# ###");
    // Read before filling, so a signature kept from this call would be noticed if FillHoles did
    // not renew it. Afterwards it must equal that of a block drawn solid.
    const LONG hollow = ring.Signature(0);
    ring.FillHoles();
    EXPECT_NE(ring.Signature(0), hollow);
    EXPECT_EQ(ring.Signature(0), RegionsOf("### ### ###").Signature(0));
}

TEST_F(Members, UndoKeepsWhatReachesPastTheImage)
{
    const api::Regions regions = NewRegions(hxofClipToParentImage);
    regions.SetBox(0, 90, 70, 120, 100);
    const auto undo = regions.As<api::Undoable>();
    hxUndoFlags flags = hxufNone;
    // The image ends at 99, 79. The snapshot must hold the whole box all the same, and taking it
    // must leave the clipping option on.
    const Variant state = undo.UndoSnapshot(flags);
    EXPECT_THAT(BoundsOf(api::Regions::Query(state)), ElementsAre(90, 70, 120, 100));
    EXPECT_EQ(regions.OptionFlags(), hxofClipToParentImage);

    regions.Reset();
    image.SetModified(true);
    // The state goes back into a collection that still clips, so its bounds read 99, 79 instead of
    // 120, 100. The image was marked modified beforehand and has to stay so.
    undo.UndoRestore(state, hxufKeepModified | hxufWasModified);
    EXPECT_THAT(BoundsOf(regions), ElementsAre(90, 70, 99, 79));
    EXPECT_TRUE(image.Modified());
}

} // namespace
} // namespace hx::test
