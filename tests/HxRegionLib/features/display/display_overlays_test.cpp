/*
 * Checks the set of overlays on which a collection shows its features, and the links between
 * features and graphic objects. A link works both ways: the object takes the feature's place, and
 * moving the object moves the feature. Further tests cover how overlays are picked, added and
 * removed, which requests are refused, and what remains usable when the features or their image go
 * away before the overlays do.
 */
#include "HxRegionLib/features/messages.h"
#include "HxRegionLib/frame/messages.h"
#include "interfaces/host/errors.h"
#include "platform/automation/enum_variant.h"
#include "platform/graphics/font.h"
#include "tests/HxRegionLib/features/display/display_fixture.h"
#include "tests/support/images.h"

namespace hx::test {
namespace {

using namespace region;
using DisplayOverlaysTest = DisplayTest;

TEST_F(DisplayOverlaysTest, TheDefaultOverlayIsMadeOnlyUntilAnotherIsAdded)
{
    EXPECT_EQ(overlays.Count(), 1);
    EXPECT_EQ(overlay.Name(), u"DefaultOverlay");
    EXPECT_TRUE(overlay.IsMaster());
    EXPECT_EQ(engine.ItemOf(overlay).Parent(), engine.ItemOf(regions));
    EXPECT_EQ(DescribeFont(overlay.Template(kGraphObjRectClass).Label().Font().Get()).points, 15);

    const auto lines = Create<api::Features>(u"HxLines");
    // Without automatic display, choosing a template does not bring an overlay into being.
    lines.DisplayOverlays().SetAutoDisplayTemplateID(true, -1);
    EXPECT_EQ(lines.DisplayOverlays().Count(), 0);
    EXPECT_EQ(lines.DisplayOverlays().Add(u" ").Name(), u"DefaultsOverlay");
    // An overlay has been added by now, so asking for the automatic one no longer makes it.
    EXPECT_FALSE(lines.AutoDisplayOverlay());
}

TEST_F(DisplayOverlaysTest, OverlaysArePickedByNameObjectItemOrIndex)
{
    const auto other = Create<api::GraphOverlay>(u"HxGraphOverlay");
    EXPECT_FALSE(overlays.Item(other));
    // Add takes a host item, an object or a name. The next two calls name overlays already
    // present, the last one in other letter case, and return them without adding any, so the count
    // stays at 2.
    EXPECT_EQ(overlays.Add(engine.ItemOf(other)), other);
    EXPECT_EQ(overlays.Add(other), other);
    EXPECT_EQ(overlays.Add(u"defaultoverlay"), overlay);
    EXPECT_EQ(overlays.Item(1), other);
    EXPECT_EQ(Enumerate(overlays.Raw()).size(), 2u);

    EXPECT_FALSE(overlays.Item(u"None"));
    // Looking up an unknown name gives null, but removing it is an error.
    EXPECT_REPORTED(kNotInCollection, overlays.Remove(u"None"));
    EXPECT_REPORTED(hxheIndexOutOfRange, overlays.Item(2));
    EXPECT_REPORTED(hxheWrongInterface, overlays.Add(regions));
}

TEST_F(DisplayOverlaysTest, ARemovedOverlayLosesTheFeaturesObjectsAndIsNoLongerHeard)
{
    const api::GraphOverlay second = overlays.Add(u"Second");
    AddBoxes(2);
    overlays.SetMasterGraphOverlay(second);
    EXPECT_TRUE(second.IsMaster());
    EXPECT_FALSE(overlay.IsMaster());

    overlays.Remove(second);
    EXPECT_EQ(second.Count(), 0);
    EXPECT_EQ(overlay.Count(), 2);
    // Removing the master leaves none; the remaining overlay does not take over the role.
    EXPECT_FALSE(overlays.MasterGraphOverlay());
    // Drawn on an overlay that has left the set, this rectangle must not become a feature; the
    // count of 2 at the end confirms it.
    Draw(second, kGraphObjRectClass, {{0, 0}, {5, 5}});
    EXPECT_REPORTED(kNotInCollection, overlays.SetMasterGraphOverlay(second));

    // Only the displayed objects go; the features themselves stay.
    overlays.RemoveAll();
    EXPECT_EQ(overlay.Count(), 0);
    EXPECT_EQ(regions.Count(), 2);
}

TEST_F(DisplayOverlaysTest, OptionsReachEveryOverlay)
{
    regions.SetOptionFlags(hxofSnapToPixelCenters | hxofDefaultSquare | hxofDefaultFreeEllipse,
                           hxofSnapToPixelCenters | hxofDefaultSquare);
    // Covers both an overlay that was there when the options changed and one added afterwards.
    for (const api::GraphOverlay& each : {overlay, overlays.Add(u"Later")}) {
        EXPECT_TRUE(each.SnapToPixelCenters());
        EXPECT_TRUE(each.Template(kGraphObjRRectClass, 1).As<api::GraphObjRect>().Square());
        EXPECT_EQ(each.Template(kGraphObjRectClass, 1).Style(hxgsRotatable), hxgsRotatable);
        EXPECT_EQ(each.Template(kGraphObjEllipseClass, 1).Style(hxgsRotatable), hxgsNone);
    }
}

TEST_F(DisplayOverlaysTest, LinksAndUnlinksObjectsOfTheClientsChoice)
{
    AddBoxes(2);
    // This overlay is never added to the set; a link works on it all the same.
    const auto own = Create<api::GraphOverlay>(u"HxGraphOverlay");
    const api::GraphObj object = own.CreateObject(overlays.ClassNameForFeature(1), 1);
    api::Unknown owner;
    EXPECT_EQ(overlays.IdentifyLinkedFeature(object, owner), -1);

    EXPECT_TRUE(overlays.LinkFeatureToGraphObj(1, object));
    // Linking the same pair again is accepted and leaves one object for the feature.
    EXPECT_TRUE(overlays.LinkFeatureToGraphObj(1, object));
    EXPECT_EQ(ObjectsOf(regions.DisplayedObjects(1, own, {}, hxdoOneGraphObjPerFeature)),
              std::vector{object});
    EXPECT_EQ(PositionsOf(object), (Positions{{10, 0}, {15, 5}}));
    // The answer is the feature's identifier, not its index 1, and -1 stands for no link.
    EXPECT_EQ(overlays.IdentifyLinkedFeature(object, owner), regions.Identifier(1).As<LONG>());
    EXPECT_EQ(owner, regions);
    object.SetPosition(30, 0);
    EXPECT_EQ(BoundsOf(regions, 1)[0], 30);

    // Index -2 unlinks the object. False here means that no link exists afterwards, not that the
    // call failed.
    EXPECT_FALSE(overlays.LinkFeatureToGraphObj(-2, object));
    EXPECT_EQ(overlays.IdentifyLinkedFeature(object, owner), -1);
    EXPECT_FALSE(owner);
    // Index -1 makes a new feature from the object, at index 2.
    EXPECT_TRUE(overlays.LinkFeatureToGraphObj(-1, object));
    EXPECT_EQ(regions.Count(), 3);

    // A null object unlinks feature 2 and takes its object off the overlay, but keeps the feature.
    EXPECT_FALSE(overlays.LinkFeatureToGraphObj(2, nullptr));
    EXPECT_EQ(own.Count(), 0);
    EXPECT_EQ(regions.Count(), 3);
}

TEST_F(DisplayOverlaysTest, RefusesLinksThatMakeNoSense)
{
    AddBoxes(1);
    // Skipping index 1 leaves an empty feature there, which the check for kEmptyFeature relies on.
    regions.SetBox(2, 0, 0, 1, 1);
    const api::GraphObj linked = ObjectOf(regions, 0);
    const api::GraphObj polygon = overlay.CreateObject(kGraphObjPolyClass);
    const api::Features others = Displayed(u"HxRegions");

    // Index -1 with no object names neither a feature nor something to make one from.
    EXPECT_REPORTED(kBothArgumentsUnlink, overlays.LinkFeatureToGraphObj(-1, nullptr));
    EXPECT_REPORTED(hxheIndexOutOfRange, overlays.LinkFeatureToGraphObj(3, polygon));
    EXPECT_REPORTED(hxheWrongInterface, overlays.LinkFeatureToGraphObj(0, regions));
    EXPECT_REPORTED(kGraphObjClassMismatch, overlays.LinkFeatureToGraphObj(0, polygon));
    EXPECT_REPORTED(kEmptyFeature, overlays.LinkFeatureToGraphObj(1, polygon));
    EXPECT_REPORTED(kGraphObjAlreadyLinked, overlays.LinkFeatureToGraphObj(2, linked));
    // A collection can unlink only its own objects, and this one belongs to regions.
    EXPECT_REPORTED(kGraphObjNotLinked, others.DisplayOverlays().LinkFeatureToGraphObj(-2, linked));
    // None of the refused calls may have disturbed the existing link.
    EXPECT_EQ(ObjectOf(regions, 0), linked);
}

TEST_F(DisplayOverlaysTest, OutlivesItsFeatures)
{
    api::Features points = Displayed(u"HxPoints");
    points.SetFeaturePoints(0, HXU::MakeArray({1.f, 2.f}));
    const api::DisplayOverlays kept = points.DisplayOverlays();
    const api::GraphOverlay canvas = points.AutoDisplayOverlay();
    const api::GraphObj object = ObjectOf(points, 0);
    // Lets go of the collection while its overlay set, canvas and object are still held.
    points = nullptr;

    EXPECT_EQ(kept.Count(), 0);
    EXPECT_EQ(canvas.Count(), 0);
    // The object keeps its link record, but the owner in it is cleared so that it does not point
    // to a destroyed collection.
    EXPECT_EQ(object.Link()->owner, nullptr);
    EXPECT_FALSE(kept.MasterGraphOverlay());
    // Reading the count still works without the features, while calls that need them fail with
    // E_POINTER.
    EXPECT_ERROR(E_POINTER, kept.Parent());
    EXPECT_ERROR(E_POINTER, kept.Add(canvas));
    // Drawing on the canvas must no longer reach for the collection that is gone.
    Draw(canvas, kGraphObjPointClass, {{1, 1}});
}

TEST_F(DisplayOverlaysTest, OverlaysThatClientsHoldSurviveTheirImages)
{
    std::vector<api::GraphOverlay> kept;
    // Runs twice, so that the first overlay is still held while a second image is made and closed.
    for (int i = 0; i < 2; ++i) {
        const api::Image image = DrawImage({"...", "..."});
        MemberOf<api::Features>(image.Raw(), u"RegionFeatures").SetAutoDisplay(true);
        kept.push_back(
            MemberOf<api::Features>(image.Raw(), u"RegionFeatures").AutoDisplayOverlay());
        // Puts an object on the overlay first; otherwise the count of 0 after closing would prove
        // nothing.
        Draw(kept.back(), kGraphObjRectClass, {{0, 0}, {1, 1}});
        image.Close();
    }
    for (const api::GraphOverlay& survivor : kept)
        EXPECT_EQ(survivor.Count(), 0);
}

} // namespace
} // namespace hx::test
