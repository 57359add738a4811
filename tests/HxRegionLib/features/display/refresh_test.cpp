#include "interfaces/HxRegionLib/basic_features.h"
#include "interfaces/host/settings.h"
#include "interfaces/host/undoable.h"
#include "tests/HxRegionLib/features/display/display_fixture.h"

namespace hx::test {
namespace {

using RefreshTest = DisplayTest;

TEST_F(RefreshTest, EachShapeGetsItsClassAndGeometry)
{
    const Positions triangle{{0, 0}, {8, 0.5f}, {4, 6}};
    regions.SetOptionFlags(hxofDefaultFreeBox | hxofDefaultSquare | hxofDefaultCircle,
                           hxofDefaultSquare | hxofDefaultCircle);
    regions.SetBox(0, 1, 2, 11, 12);
    regions.SetRotatableBox(1, HXU::MakeArray({0.f, 0.f, 20.f, 10.f}), 30);
    regions.SetRoundedRect(2, HXU::MakeArray({0.f, 0.f, 20.f, 10.f}), HXU::MakeArray({4.f, 3.f}));
    regions.SetEllipse(3, 50, 40, 20, 10, 15);
    regions.SetEllipse(4, 50, 40, 20, 20);
    regions.SetFeaturePoints(5, HXU::MakeArray(triangle));
    const api::Features lines = Displayed(u"HxLines");
    lines.SetFeaturePoints(0, HXU::MakeArray({1.f, 2.f, 3.f, 4.f}));
    lines.SetFeaturePoints(1, HXU::MakeArray(triangle));
    const api::Features points = Displayed(u"HxPoints");
    points.SetFeaturePoints(0, HXU::MakeArray({7.25f, 8.5f}));

    const struct {
        api::GraphObj object;
        std::u16string_view className;
        Positions positions;
        double angle = 0;
    } cases[] = {
        {ObjectOf(regions, 0), kGraphObjRectClass, {{1, 2}, {11, 12}}},
        {ObjectOf(regions, 1), kGraphObjRectClass, {{0, 0}, {20, 10}}, 30},
        {ObjectOf(regions, 2), kGraphObjRRectClass, {{0, 0}, {20, 10}}},
        {ObjectOf(regions, 3), kGraphObjEllipseClass, {{40, 35}, {60, 45}}, 15},
        {ObjectOf(regions, 4), kGraphObjCircleClass, {{50, 40}, {60, 40}}},
        {ObjectOf(regions, 5), kGraphObjPolyClass, triangle},
        {ObjectOf(lines, 0), kGraphObjLineClass, {{1, 2}, {3, 4}}},
        {ObjectOf(lines, 1), kGraphObjPolyClass, triangle},
        {ObjectOf(points, 0), kGraphObjPointClass, {{7.25f, 8.5f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        EXPECT_EQ(c.object.ClassName(), c.className);
        EXPECT_EQ(PositionsOf(c.object), c.positions);
        EXPECT_EQ(c.object.Angle(), c.angle);
        EXPECT_EQ(c.object.Style(hxgsVisible | hxgsAutoRedraw), hxgsVisible | hxgsAutoRedraw);
        EXPECT_EQ(c.object.BorderColor(), 0xFF);
    }

    EXPECT_TRUE(cases[0].object.As<api::GraphObjRect>().Square());
    EXPECT_EQ(cases[0].object.Style(hxgsRotatable), hxgsNone);
    EXPECT_EQ(cases[1].object.Style(hxgsRotatable), hxgsRotatable);
    float x = 0;
    float y = 0;
    cases[2].object.As<api::GraphObjRRect>().GetRoundness(x, y);
    EXPECT_EQ((Positions{{x, y}}), (Positions{{4, 3}}));
    EXPECT_TRUE(cases[5].object.As<api::GraphObjPoly>().Closed());
    EXPECT_FALSE(cases[7].object.As<api::GraphObjPoly>().Closed());
}

TEST_F(RefreshTest, ObjectsFollowTheirFeaturesWithoutEcho)
{
    AddBoxes(3);
    const api::GraphObj first = ObjectOf(regions, 0);
    first.SetStyle(hxgsVisible, hxgsNone);
    ChangeLog log(regions);

    regions.Move(1, 2);
    EXPECT_EQ(ObjectOf(regions, 0), first);
    EXPECT_EQ(PositionsOf(first), (Positions{{1, 2}, {6, 7}}));
    EXPECT_EQ(first.Style(hxgsVisible), hxgsNone) << "what the client hid stays hidden";

    regions.SetEllipse(0, 5, 5, 4, 2);
    EXPECT_FALSE(first.Overlay());
    EXPECT_EQ(ObjectOf(regions, 0).ClassName(), kGraphObjEllipseClass);

    regions.RemoveFeature(1);
    EXPECT_EQ(regions.Count(), 2);
    EXPECT_EQ(overlay.Count(), 2);
    EXPECT_EQ(log.Take().size(), 3u);

    regions.SetBox(4, 0, 0, 1, 1);
    EXPECT_EQ(overlay.Count(), 3) << "the empty features in between have no objects";
    regions.Reset();
    EXPECT_EQ(overlay.Count(), 0);
}

TEST_F(RefreshTest, AnotherTemplateSetShowsAllAnewAndKeepsTheSelection)
{
    AddBoxes(2);
    ObjectOf(regions, 1).SetSelected(true);
    overlay.Template(kGraphObjClass, 2).SetBorderWidth(4);

    overlays.SetAutoDisplayTemplateID(true, 2);
    EXPECT_EQ(overlay.Count(), 2);
    EXPECT_EQ(ObjectOf(regions, 0).BorderWidth(), 4);
    EXPECT_FALSE(ObjectOf(regions, 0).Selected());
    EXPECT_TRUE(ObjectOf(regions, 1).Selected());

    regions.SetAutoDisplay(false);
    EXPECT_EQ(overlay.Count(), 0);
    EXPECT_EQ(regions.Count(), 2);
}

TEST_F(RefreshTest, MoreFeaturesThanTheLimitAreAnnouncedInsteadOfShown)
{
    const api::Features points = Displayed(u"HxPoints");
    const auto shownWithLimit = [&](LONG limit) {
        engine.Settings(u"Features", u"Limits").SetValue(u"NoDisplayFeaturesCount", limit);
        points.SetFeaturePoints(-1, HXU::MakeArray(Positions{{0, 0}, {1, 1}, {2, 2}}));
        return points.AutoDisplayOverlay().Count();
    };
    EXPECT_EQ(shownWithLimit(3), 3);
    EXPECT_EQ(shownWithLimit(1), 3);

    ChangeLog log(points);
    EXPECT_EQ(shownWithLimit(2), 0);
    EXPECT_EQ(log.Take().at(0), (Change{2, hxfcmNoDisplayLimitHit, 3}));
}

TEST_F(RefreshTest, OnlyABitmapShowsHoles)
{
    // A ring of 5 by 3 pixels: in union form the second box is cut out of the first.
    regions.SetOptionFlags(hxofKeepRegionsAsUnion, hxofKeepRegionsAsUnion);
    regions.SetBox(0, 10, 20, 14, 22);
    regions.SetOptionFlags(hxofDefaultXorOnMerge, hxofDefaultXorOnMerge);
    regions.SetBox(0, 11, 21, 13, 21);
    EXPECT_EQ(ObjectOf(regions, 0).Style(hxgsEditMask), hxgsNone);
    regions.SetOptionFlags(hxofKeepRegionsAsUnion, hxofNoFlags);
    EXPECT_EQ(ObjectOf(regions, 0).ClassName(), kGraphObjPolyClass);

    regions.SetOptionFlags(hxofDisplayRegionHoles, hxofDisplayRegionHoles);
    ASSERT_EQ(overlay.Count(), 1);
    const auto bitmap = ObjectOf(regions, 0).As<api::GraphObjBitmap>();
    EXPECT_EQ(PositionsOf(ObjectOf(regions, 0)), (Positions{{10, 20}}));
    EXPECT_EQ(HXU::ToVector<BYTE>(bitmap.Bits()),
              (std::vector<BYTE>{0xF8, 0, 0, 0, 0x88, 0, 0, 0, 0xF8, 0, 0, 0}));
    EXPECT_EQ(HXU::ToVector<LONG>(bitmap.Palette()), (std::vector<LONG>{0, LONG(0xFFFF0000)}));

    regions.FillHoles();
    EXPECT_EQ(HXU::ToVector<BYTE>(ObjectOf(regions, 0).As<api::GraphObjBitmap>().Bits())[4], 0xF8);
}

TEST_F(RefreshTest, CopiesTakeTheirLookAlongOnRequest)
{
    AddBoxes(2);
    ObjectOf(regions, 1).SetFillColor(0x123456);
    overlay.Template(kGraphObjClass, 1).SetBorderWidth(7);
    EXPECT_FALSE(api::Features::Query(regions.Duplicate()).AutoDisplay());

    regions.SetOptionFlags(hxofCopyDisplayedObjects, hxofCopyDisplayedObjects);
    const auto copy = api::Regions::Query(regions.GetFeatures(1));
    EXPECT_EQ(ObjectOf(copy, 0).FillColor(), 0x123456);
    EXPECT_EQ(PositionsOf(ObjectOf(copy, 0)), (Positions{{10, 0}, {15, 5}}));
    EXPECT_FALSE(copy.AutoDisplayOverlay().IsMaster());
    copy.SetBox(1, 0, 0, 1, 1);
    EXPECT_EQ(ObjectOf(copy, 1).BorderWidth(), 7);
    EXPECT_EQ(overlay.Count(), 2);
}

TEST_F(RefreshTest, UndoBringsTheLookBack)
{
    AddBoxes(1);
    ObjectOf(regions, 0).SetFillColor(0x123456);
    const auto undoable = regions.As<api::Undoable>();
    hxUndoFlags flags{};
    const Variant state = undoable.UndoSnapshot(flags);

    regions.Reset();
    undoable.UndoRestore(state, flags);
    EXPECT_EQ(overlay.Count(), 1);
    EXPECT_EQ(ObjectOf(regions, 0).FillColor(), 0x123456);
}

TEST_F(RefreshTest, ObjectsAreMarkedAsLinkedOrForTheUsersView)
{
    const auto marking = [&](LONG index) {
        return ObjectOf(regions, index).As<api::GraphMarking>();
    };
    AddBoxes(2);
    EXPECT_EQ(marking(0).Marks(hxgmMask), hxgmNone);
    marking(1).SetMarks(hxgmMask, hxgmReserved);

    regions.SetOptionFlags(hxofMarkLinkedHxGraphObj, hxofMarkLinkedHxGraphObj);
    regions.Move(1, 1);
    EXPECT_EQ(marking(0).Marks(hxgmMask), hxgmLinked);
    EXPECT_EQ(marking(1).Marks(hxgmMask), hxgmReserved);

    const api::Unknown view = engine;
    regions.As<api::BasicFeatures>().DoCommand(hxbfcfSetUserCreateHxBasicView, view);
    regions.Move(1, 1);
    EXPECT_EQ(marking(0).Marks(hxgmMask), hxgmNone);
    EXPECT_TRUE(marking(0).BelongsToView(view));
}

} // namespace
} // namespace hx::test
