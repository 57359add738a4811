#include "platform/storage/byte_stream.h"
#include "tests/HxRegionLib/features/display/display_fixture.h"

namespace hx::test {
namespace {

using UserEditsTest = DisplayTest;

constexpr LONG kEdit = ID_IHxFeatures_SetFeaturePoints;

TEST_F(UserEditsTest, DrawnObjectsBecomeFeaturesOfTheirFamily)
{
    const Positions two{{30, 20}, {10, 5}};
    const Positions three{{0, 0}, {8, 0}, {4, 6}};
    const struct {
        std::u16string_view family;
        std::u16string_view className;
        Positions positions;
        /// Empty when the object is not taken.
        hxFeaturesType type = hxftEmptyAny;
        std::vector<float> bounds = {};
    } cases[] = {
        {u"HxRegions", kGraphObjRectClass, two, hxftFreeBox, {10, 5, 30, 20}},
        {u"HxRegions", kGraphObjRRectClass, two, hxftFreeRoundedBox, {10, 5, 30, 20}},
        {u"HxRegions", kGraphObjEllipseClass, two, hxftFreeEllipse, {10, 5, 30, 20}},
        {u"HxRegions", kGraphObjCircleClass, {{10, 10}, {20, 10}}, hxftCircle, {0, 0, 20, 20}},
        {u"HxRegions", kGraphObjPolyClass, three, hxftOutline, {0, 0, 8, 6}},
        {u"HxLines", kGraphObjPolyClass, two, hxftPolyline, {10, 5, 30, 20}},
        {u"HxLines", kGraphObjLineClass, two, hxftLine, {10, 5, 30, 20}},
        {u"HxPoints", kGraphObjPointClass, {{3.5f, 4}}, hxftPoint, {3.5f, 4, 3.5f, 4}},
        {u"HxRegions", kGraphObjLineClass, two},
        {u"HxRegions", kGraphObjTextClass, {{1, 1}}},
        {u"HxRegions", kGraphObjPolyClass, {}},
        {u"HxLines", kGraphObjRectClass, two},
        {u"HxPoints", kGraphObjPolyClass, three},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        const api::Features features = Displayed(c.family);
        const api::GraphOverlay canvas = features.AutoDisplayOverlay();
        ChangeLog log(features);
        canvas.SetState(hxovUserEdit);
        const api::GraphObj object = Draw(canvas, c.className, c.positions);

        EXPECT_EQ(canvas.Count(), 1);
        if (c.type == hxftEmptyAny) {
            EXPECT_EQ(features.Count(), 0);
            EXPECT_EQ(log.Take(), Changes{});
            continue;
        }
        EXPECT_EQ(log.Take(), (Changes{{kEdit, hxfcmFeatureAdded | hxfcmUserEdit, 0}}));
        EXPECT_EQ(features.Type(0).As<LONG>(), c.type);
        EXPECT_THAT(BoundsOf(features, 0), testing::Pointwise(testing::FloatNear(0.1f), c.bounds));
        EXPECT_EQ(ObjectOf(features, 0), object);
    }
}

TEST_F(UserEditsTest, CirclesAreDrawnByRadiusOrByDiameter)
{
    const auto ellipseOf = [&](LONG index) {
        std::vector<double> e(5);
        regions.GetEllipse(index, e[0], e[1], e[2], e[3], e[4]);
        return e;
    };
    Draw(overlay, kGraphObjCircleClass, {{10, 10}, {10, 20}});
    EXPECT_EQ(ellipseOf(0), (std::vector<double>{10, 10, 20, 20, 270}));

    overlay.Template(kGraphObjCircleClass, 1).As<api::GraphObjCircle>().SetByDiameter(true);
    const api::GraphObj circle = Draw(overlay, kGraphObjCircleClass, {{10, 10}, {10, 20}});
    EXPECT_EQ(ellipseOf(1), (std::vector<double>{10, 15, 10, 10, 270}));
    regions.Move(5, 0);
    EXPECT_EQ(PositionsOf(circle), (Positions{{15, 10}, {15, 20}}));
}

TEST_F(UserEditsTest, ARectangleIsFreeWhenTurnedAndSquareWhenItsObjectIs)
{
    const auto typeOf = [&](LONG index) { return regions.Type(index).As<LONG>(); };
    for (const bool square : {false, true}) {
        SCOPED_TRACE(square);
        regions.SetOptionFlags(hxofDefaultFreeBox | hxofDefaultSquare,
                               square ? hxofDefaultSquare : hxofNoFlags);
        const api::GraphObj box = Draw(overlay, kGraphObjRectClass, {{0, 0}, {6, 6}});
        const LONG index = regions.Count() - 1;
        EXPECT_EQ(typeOf(index), square ? hxftSquare : hxftBox);
        box.SetAngle(30);
        EXPECT_EQ(typeOf(index), square ? hxftFreeSquare : hxftFreeBox);
        EXPECT_EQ(ObjectOf(regions, index), box);
    }
}

TEST_F(UserEditsTest, OnlyObjectsOfTheAutoDisplayTemplatesAndTheRightFormAreTaken)
{
    const Positions corners{{0, 0}, {5, 5}};
    overlays.SetAutoDisplayTemplateID(false, 6);
    Draw(overlay, kGraphObjRectClass, corners, 1);
    overlay.Template(kGraphObjPolyClass, 4).As<api::GraphObjPoly>().SetClosed(false);
    Draw(overlay, kGraphObjPolyClass, {{0, 0}, {8, 0}, {4, 6}}, 4);
    EXPECT_EQ(regions.Count(), 0);

    Draw(overlay, kGraphObjRectClass, corners, 2);
    EXPECT_EQ(regions.Count(), 1);
    overlays.SetAutoDisplayTemplateID(false, -1);
    Draw(overlay, kGraphObjRectClass, corners, 2);
    EXPECT_EQ(regions.Count(), 1);
}

TEST_F(UserEditsTest, AnEditReachesTheFeatureAndItsOtherObjects)
{
    const api::GraphOverlay second = overlays.Add(u"Second");
    AddBoxes(2);
    const api::GraphObj box = ObjectOf(regions, 1);
    ChangeLog log(regions);

    overlay.SetState(hxovUserEdit | hxovDragging);
    box.SetHandle(hxghBottomRight, 18, 8);
    box.SetAngle(10);
    EXPECT_EQ(log.Take(), Changes{}) << "the feature does not track dragging";

    overlay.SetState(hxovUserEdit);
    box.SetAngle(30);
    box.SetHandle(hxghBottomRight, 20, 9);
    EXPECT_EQ(log.Take(), Changes(2, {kEdit, hxfcmCoordinatesChanged | hxfcmUserEdit, 1}));
    const api::GraphObj twin = regions.DisplayedObjects(1, second).Item(0);
    EXPECT_EQ(PositionsOf(twin), (Positions{{10, 0}, {20, 9}})) << "a turned box does not grow";
    EXPECT_EQ(twin.Angle(), 30);
    EXPECT_EQ(ObjectOf(regions, 1), box);
}

TEST_F(UserEditsTest, TrackedFeaturesFollowFromTheFirstDrag)
{
    regions.SetOptionFlags(hxofDefaultTrackDragging, hxofDefaultTrackDragging);
    ChangeLog log(regions);
    constexpr auto kDrawing = hxfcmUserEdit | hxfcmDraggingOrCreating;

    overlay.SetState(hxovUserEdit | hxovDragging | hxovCreating);
    Draw(overlay, kGraphObjRectClass, {{1, 2}, {7, 8}});
    EXPECT_EQ(log.Take(),
              (Changes{{kEdit, hxfcmFeatureAdded | kDrawing, 0},
                       {kEdit, hxfcmCoordinatesChanged | kDrawing, 0},
                       {kEdit, hxfcmFeatureAdded | hxfcmUserEdit | hxfcmDuplicateEvent, 0}}));
    EXPECT_EQ(BoundsOf(regions, 0), (std::vector<float>{1, 2, 7, 8}));
}

TEST_F(UserEditsTest, WhatAnEventHandlerDoesIsShown)
{
    AddBoxes(1);
    ChangeLog log(regions);
    log.OnChange([&] { regions.Move(0, 100); });
    ObjectOf(regions, 0).SetPosition(1, 1);
    EXPECT_EQ(PositionsOf(ObjectOf(regions, 0)), (Positions{{1, 101}, {6, 106}}));
}

TEST_F(UserEditsTest, DeletingAnObjectRemovesItsFeatureButReplacingTheOverlaysContentDoesNot)
{
    const api::GraphOverlay second = overlays.Add(u"Second");
    AddBoxes(3);
    ChangeLog log(regions);

    overlay.SetState(hxovUserEdit);
    ObjectOf(regions, 1).Remove();
    EXPECT_EQ(log.Take(),
              (Changes{{ID_IHxFeatures_RemoveFeature, hxfcmFeatureRemoved | hxfcmUserEdit, 1}}));
    EXPECT_EQ(BoundsOf(regions, 1)[0], 20);
    EXPECT_EQ(second.Count(), 2);

    overlay.Load(ByteStream::InMemory().Get());
    EXPECT_EQ(regions.Count(), 2);
    EXPECT_FALSE(ObjectOf(regions, 0));
    second.Clear();
    EXPECT_EQ(regions.Count(), 0);
}

TEST_F(UserEditsTest, WithOneFeatureOnlyEachDrawingReplacesTheLast)
{
    regions.SetOptionFlags(hxofOneFeatureOnly, hxofOneFeatureOnly);
    AddBoxes(1);
    ChangeLog log(regions);

    const api::GraphObj box = Draw(overlay, kGraphObjRectClass, {{7, 7}, {9, 9}});
    EXPECT_EQ(log.Take(), (Changes{{kEdit, hxfcmFeatureAdded, 0}}));
    EXPECT_EQ(ObjectsOf(overlay), std::vector{box});

    overlay.SetState(hxovUserEdit | hxovDragging);
    box.Remove();
    EXPECT_EQ(log.Take(),
              (Changes{{ID_IHxFeatures_Reset, hxfcmFeatureRemoved | hxfcmUserEdit, 0}}));
    EXPECT_TRUE(regions.IsReset());

    overlay.SetState(hxovIdle);
    Draw(overlay, kGraphObjRectClass, {{7, 7}, {9, 9}});
    Draw(overlay, kGraphObjLineClass, {{7, 7}, {9, 9}});
    EXPECT_EQ(log.Take().back(), (Change{ID_IHxFeatures_Reset, hxfcmFeatureRemoved, 0}));
    EXPECT_TRUE(regions.IsReset()) << "even an unsuitable object clears the feature";
}

TEST_F(UserEditsTest, EditingEndsUnionFormAndKeepsEveryRegionOnDisplay)
{
    regions.SetOptionFlags(hxofKeepRegionsAsUnion, hxofKeepRegionsAsUnion);
    AddBoxes(2);
    Draw(overlay, kGraphObjRectClass, {{40, 0}, {45, 5}});
    EXPECT_EQ(regions.OptionFlags(hxofKeepRegionsAsUnion), hxofNoFlags);
    EXPECT_EQ(regions.Count(), 3);
    EXPECT_EQ(overlay.Count(), 3);

    regions.SetOptionFlags(hxofKeepRegionsAsUnion, hxofKeepRegionsAsUnion);
    const api::GraphObj outline = ObjectOf(regions, 1);
    outline.As<api::GraphObjPoly>().SetVertices(
        HXU::MakeArray(Positions{{9, 9}, {19, 9}, {9, 19}}));
    EXPECT_EQ(PointsOf(regions, 1), PositionsOf(outline));
    EXPECT_EQ(ObjectOf(regions, 1), outline);
    EXPECT_EQ(overlay.Count(), 3);
}

TEST_F(UserEditsTest, FeaturesWithOneIdentifierAreToldApart)
{
    AddBoxes(1);
    regions.SetOptionFlags(hxofKeepDuplicatesOnMerge, hxofKeepDuplicatesOnMerge);
    regions.Merge(regions);
    ASSERT_EQ(overlay.Count(), 2);
    ObjectOf(regions, 1).SetPosition(50, 0);
    EXPECT_EQ(BoundsOf(regions, 0)[0], 0);
    EXPECT_EQ(BoundsOf(regions, 1)[0], 50);
}

} // namespace
} // namespace hx::test
