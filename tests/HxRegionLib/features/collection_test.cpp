// A collection's state, the values of its features, its events and its place in the host.

#include "common/host_access/aoi.h"
#include "interfaces/HxRegionLib/features_events.h"
#include "interfaces/HxRegionLib/measures.h"
#include "interfaces/host/undoable.h"
#include "tests/HxRegionLib/features/features_fixture.h"

namespace hx::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Collection = FeaturesTest;

TEST_F(Collection, IsResetUntilSetAndEmptyAfterwards)
{
    // A reset collection stands for the whole image, here 100 by 80 pixels, and is not empty.
    // Changing its options neither ends that state nor moves the change counter.
    const auto regions = MemberOf<api::Regions>(image.Get(), u"RegionFeatures");
    EXPECT_EQ(regions.OptionFlags(), hxofDefaultFreeEllipse | hxofDefaultFreeBox);
    regions.SetOptionFlags(hxofKeepRegionsAsUnion | hxofConnect8, hxofAllFlags);
    EXPECT_TRUE(regions.IsReset());
    EXPECT_FALSE(regions.IsEmpty());
    EXPECT_EQ(regions.ChangeCounter(), 0);
    EXPECT_TRUE(regions.Selected(hxfsAll).As<bool>());
    EXPECT_THAT(BoundsOf(regions), ElementsAre(0, 0, 99, 79));

    regions.Call(u"SetBox", {0, 1, 2, 3, 4});
    // Removing the last feature leaves the collection empty, not reset. Its inclusive bounds then
    // end at -1, before they start, which makes a width and height of 0.
    regions.RemoveFeature(0);
    EXPECT_TRUE(regions.IsEmpty());
    EXPECT_FALSE(regions.Selected(hxfsAll).As<bool>());
    EXPECT_THAT(BoundsOf(regions), ElementsAre(0, 0, -1, -1));

    // With this option an empty collection counts as reset again, although nothing was done to its
    // features.
    regions.SetOptionFlags(hxofEmptyIsReset, hxofAllFlags);
    EXPECT_TRUE(regions.IsReset());
    EXPECT_FALSE(regions.IsEmpty());
}

TEST_F(Collection, SelectsAndRemoves)
{
    const api::Regions regions = RowOfBoxes(5);
    const Longs ids = LongsOf(regions.Identifier());
    // The two values are repeated over the five selectors as 1, 0, 1, 0, 1. Selected() reports a
    // deselected feature as the complement of its index, so feature 1 reads as ~1, which is -2.
    regions.SetSelected(MakeArray({0, 1, 2, 3, 4}), MakeArray({1, 0}));
    EXPECT_THAT(LongsOf(regions.Selected()), ElementsAre(0, ~1, 2, ~3, 4));

    // The status flag alone makes feature 4 count as deselected, beside 1 and 3, hence the count
    // of 3 below.
    regions.SetFeatureStatusFlags(4, hxfsfOutOfRange, -1);
    EXPECT_FALSE(regions.Selected(4).As<bool>());
    EXPECT_EQ(regions.FeatureStatusFlags(hxfsAll, hxfsfAnyNotSelected).As<LONG>(), 0x60);
    EXPECT_EQ(api::Regions::Query(regions.GetFeatures(hxfsDeselected)).Count(), 3);
    // Feature 4 has to be selected again before the removal, or it would go with the deselected
    // ones.
    regions.SetSelected(4, true);

    // Even with hxfsAll the removal takes only the deselected features 1 and 3 and leaves the
    // selected ones, in their order.
    regions.RemoveFeature(hxfsAll);
    EXPECT_THAT(LongsOf(regions.Identifier(hxfsAll)), ElementsAre(ids[0], ids[2], ids[4]));
    // Identifiers survive the removal while indices close up: the former feature 4 is now at index
    // 2. An identifier that is gone yields a negative number instead of an error.
    EXPECT_THAT(LongsOf(regions.SelectorFromID(MakeArray({ids[4], ids[1]}))), ElementsAre(2, ~1));
    EXPECT_FALSE(regions.SelectorFromID(ids[2]).IsArray());

    EXPECT_REPORTED(OwnCode(202), regions.SelectorFromID());
    EXPECT_REPORTED(OwnCode(203), regions.GetFeatures(-4));
    EXPECT_ERROR(E_INVALIDARG, regions.GetFeatures(MakeArray(Longs())));
    // Three features are left, with indices 0 to 2, so 3 is just past the end.
    EXPECT_REPORTED(hxheIndexOutOfRange, regions.Selected(3));
    // Values are repeated when there are too few of them, but an empty array has nothing to
    // repeat.
    EXPECT_REPORTED(hxheTooFewElements, regions.SetSelected(0, MakeArray(Longs())));
}

TEST_F(Collection, TakesAnObjectAsSelectorInBothForms)
{
    const api::Regions cover = NewRegions();
    // The boxes of RowOfBoxes are 5 pixels wide and 10 apart. Columns 8 to 21 hold all of box 1
    // (10 to 14) but only two columns of box 2 (20 to 24), so the full coverage test below drops
    // box 2.
    cover.SetBox(0, 8, 0, 21, 9);
    for (const hxOptionFlags form : {hxofNoFlags, hxofKeepRegionsAsUnion}) {
        const api::Regions regions = RowOfBoxes(4, form);
        EXPECT_THAT(LongsOf(regions.Selected(cover)), ElementsAre(1, 2));
        // The one set pixel is at column 2, inside box 0.
        EXPECT_THAT(LongsOf(regions.Selected(MaskOf("..#"))), ElementsAre(0));
        regions.SetOptionFlags(hxofFullCoverageIntersectionTest, hxofAllFlags);
        EXPECT_THAT(LongsOf(regions.Selected(cover)), ElementsAre(1));

        // Boxes 1 and 2 remain and span columns 10 to 24.
        regions.RemoveFeature(MakeArray({0, 3}));
        EXPECT_THAT(BoundsOf(regions), ElementsAre(10, 0, 24, 4));
    }
}

TEST_F(Collection, KeepsTheClientsValuesWithTheirFeatures)
{
    const api::Regions regions = RowOfBoxes(3);
    regions.SetSourceFlags(MakeArray({2, 3, 4}));
    regions.SetSourceData(2, u"third");
    // The second argument is a mask. Of the flags 2, 3 and 4 only 3 has bit 1, and the single
    // number returned combines all features.
    EXPECT_EQ(regions.SourceFlags(hxfsAll, 1).As<LONG>(), 1);
    EXPECT_REPORTED(hxheTooFewElements, regions.SetSourceFlags(MakeArray({1, 2})));
    EXPECT_ERROR(E_INVALIDARG, regions.SourceData(3));

    // The copy takes the features in the order of the collection and each one once: {2, 1, 2}
    // gives features 1 and 2, so feature 2 ends up at index 1.
    const auto copy = api::Regions::Query(regions.GetFeatures(MakeArray({2, 1, 2})));
    EXPECT_THAT(LongsOf(copy.SourceFlags()), ElementsAre(3, 4));
    EXPECT_EQ(copy.SourceData(1).As<std::u16string>(), u"third");
    // The signature goes with the shape and is the same in the copy, while the identifier is new.
    EXPECT_EQ(copy.Signature(1), regions.Signature(2));
    EXPECT_NE(copy.Identifier(1).As<LONG>(), regions.Identifier(2).As<LONG>());

    // The last argument is a mask for each feature, repeated as 1, 0, 1. Bit 1 is set in features
    // 0 and 2 and left alone in feature 1, which turns 2, 3, 4 into 3, 3, 5.
    regions.SetSourceFlags(hxfsAll, 1, MakeArray({1, 0}));
    regions.SetSetFromMaskMethod(hxsfmmGetOrSetNoDisplayLimit);
    // This and the next check make the same call: the first read after setting the method gives
    // 10000, the second the client's flags, so their order matters.
    EXPECT_EQ(regions.SourceFlags().As<LONG>(), 10000);
    EXPECT_THAT(LongsOf(regions.SourceFlags()), ElementsAre(3, 3, 5));
}

TEST_F(Collection, SortsFeaturesIntoFrames)
{
    const auto basic = RowOfBoxes(3).As<api::BasicFeatures>();
    // Until frames are given, each feature belongs to every frame. Index -1 keeps that meaning
    // afterwards.
    EXPECT_EQ(basic.FeatureCount(2), 3);
    basic.SetFeatureFrameIndices(MakeArray({-1, 3, 2}));

    EXPECT_THAT(LongsOf(basic.FeatureFrameIndices()), ElementsAre(-1, 3, 2));
    // A complemented frame number asks the reverse question, which features are in that frame.
    // Frame 3 holds feature 1 and also feature 0, whose index is -1.
    EXPECT_THAT(LongsOf(basic.FeatureFrameIndices(~3)), ElementsAre(0, 1));
    // Frame 2 holds features 0 and 2, so position 1 in it is feature 2 and position 2 is past the
    // end.
    EXPECT_EQ(basic.FeatureIndexForGivenFrame(2, 1), 2);
    EXPECT_REPORTED(hxheIndexOutOfRange, basic.FeatureIndexForGivenFrame(2, 2));
}

TEST_F(Collection, NamesFeaturesByTheirShapes)
{
    const api::Regions regions = RowOfBoxes(1);
    const auto basic = regions.As<api::BasicFeatures>();
    const auto text = [](const Variant& value) { return value.As<std::u16string>(); };
    EXPECT_EQ(text(basic.FeatureNames(0)), u"Square");

    regions.SetRoundedRect(1, MakeArray({0, 0, 20, 10}), MakeArray({4, 2}), 30);
    // Equal width and height make a circle, and its name leaves out the angle of 30 degrees, which
    // changes nothing in its shape.
    regions.SetEllipse(2, 0.1, 1000.7, 6.6, 6.6, 30);
    regions.SetEllipse(3, 5, 5, 8, 4, 45);
    EXPECT_EQ(text(basic.FeatureNames(1)), u"Rotated Rounded Rectangle 1");
    EXPECT_EQ(text(basic.FeatureNames(2)), u"Circle 2");
    EXPECT_EQ(text(basic.FeatureNames(3)), u"Rotated Ellipse 3");
    // Numbers are rounded to one decimal, and the two spaces before "rounded" are part of the
    // expected text.
    EXPECT_EQ(text(basic.FeatureDescriptions(1)),
              u"Index 1: Rectangle bounded by 0.0 0.0 : 20.0 10.0  rounded by 4.0 2.0"
              u" rotated 30.0 degrees");

    basic.SetFeatureNames(2, u"nucleus");
    const Variant names = basic.FeatureNames();
    EXPECT_EQ(names.Elements<Bstr>()[2].View(), u"nucleus");
    // A missing value takes the client's name away, and the default name made from the shape shows
    // again.
    basic.SetFeatureNames(2, Variant::Missing());
    EXPECT_EQ(text(basic.FeatureNames(2)), u"Circle 2");

    const api::Lines lines = NewLines();
    AppendPoints(lines, {1, 9, 12.26f, 7});
    EXPECT_EQ(text(lines.As<api::BasicFeatures>().FeatureDescriptions(0)),
              u"Line from 1.0 9.0 to 12.3 7.0");
}

TEST_F(Collection, DescribesItselfAndRunsCommands)
{
    const auto regions = MemberOf<api::Regions>(image.Get(), u"RegionFeatures");
    const auto basic = regions.As<api::BasicFeatures>();
    EXPECT_EQ(basic.Name(), u"RegionFeatures");
    EXPECT_TRUE(basic.Measures());
    const Variant axes = basic.CoordinateDimensionNames();
    EXPECT_EQ(axes.Elements<Bstr>()[1].View(), u"Y");
    // The collection has two dimensions, so a single name is refused.
    EXPECT_REPORTED(hxheTooFewElements, basic.SetCoordinateDimensionNames(u"Row"));
    basic.SetCommandFlags(hxbfcfNoDefaultNames, hxbfcfNoDefaultNames);
    EXPECT_EQ(basic.Name(), u"");

    EXPECT_TRUE(basic.DoCommand(hxbfcfAutoSetSizeRatioPcnt, 25).As<bool>());
    EXPECT_THAT(HXU::ToVector<double>(basic.SizeRatio()), ElementsAre(2, 2));
    basic.SetSizeRatio(MakeArray({4.0, 4.0}));
    EXPECT_THAT(HXU::ToVector<double>(basic.SizeRatio()), ElementsAre(4, 4));

    regions.SetBox(0, 10, 10, 20, 20);
    regions.SetEllipse(1, 60, 60, 10, 10);
    regions.SetBox(2, 0, 0, 10, 10);
    regions.SetBox(3, 65, 65, 70, 70); // Meets only the bounds of the circle.
    // Boxes 0 and 2 share the pixel (10, 10). The circle has a radius of 5, and the corner (65,
    // 65) of box 3 is about 7.1 from its centre, so meeting the bounds alone does not count.
    EXPECT_THAT(LongsOf(basic.DoCommand(hxbfcfWhichFeaturesOverlap)), ElementsAre(2, 0));
}

TEST_F(Collection, CopiesAreMadeUnderItInTheHostWithItsOptionsButTheLook)
{
    const hxOptionFlags options = hxofConnect8 | hxofOneFeatureOnly | hxofCopyDisplayedObjects;
    const api::Regions regions = RowOfBoxes(2, options);
    for (const api::Features& copy : {api::Features::Query(regions.Duplicate()),
                                      api::Features::Query(regions.GetFeatures(1))}) {
        // The option to copy displayed objects is the one that a copy does not take over.
        EXPECT_EQ(copy.OptionFlags(), regions.OptionFlags() & ~hxofCopyDisplayedObjects);
        EXPECT_EQ(engine.ItemOf(copy).Parent(), engine.ItemOf(regions));
    }

    // Lines and points have no holes and no union form.
    const hxOptionFlags regionsOnly = hxofKeepRegionsAsUnion | hxofDisplayRegionHoles;
    for (const api::Features& features : {api::Features(NewLines()), api::Features(NewPoints())}) {
        // Options that make sense only for regions are dropped without an error, while
        // hxofConnect8 stays.
        features.SetOptionFlags(regionsOnly | hxofConnect8, hxofAllFlags);
        EXPECT_EQ(features.OptionFlags(regionsOnly | hxofConnect8), hxofConnect8);
    }
}

TEST_F(Collection, AnnouncesEachEdit)
{
    using Edit = std::function<void(const api::Regions&)>;
    using Basic = api::BasicFeatures;
    const api::Regions overlapping = RowOfBoxes(2);
    overlapping.SetBox(2, 50, 50, 60, 60);
    const struct {
        Edit edit;
        // What the log must hold after the edit, or empty when the edit changes nothing. After
        // "Restructured" comes the number of features left: clipping at column 12 keeps box 0 and
        // part of box 1, so it is 2. An index of -1 stands for the whole collection.
        std::string event;
    } cases[] = {
        {[](auto& r) { r.SetBox(3, 0, 9, 9, 9); }, "Added 3 1"},
        {[](auto& r) { r.SetEllipse(1, 5, 5, 2, 2); }, "Moved 1"},
        {[](auto& r) { r.Move(1, 0); }, "Moved -1"},
        {[](auto& r) { r.Move(0, 0); }, ""},
        {[](auto& r) { r.RemoveFeature(2); }, "Removed 2"},
        {[](auto& r) { r.RemoveFeature(); }, ""},
        {[](auto& r) { r.Reset(); }, "Removed -1"},
        {[](auto& r) { r.Clip(0, 0, 12, 9); }, "Restructured 2"},
        {[](auto& r) { r.ClipToImage(); }, ""},
        {[&](auto& r) { r.Merge(overlapping); }, "Added 1 3"},
        {[&](auto& r) { r.MaskOff(overlapping); }, "Removed -1"},
        {[&](auto& r) { r.CopyFrom(overlapping); }, "Restructured 3"},
        {[&](auto& r) { r.SetFromMask(MaskOf(".")); }, "Removed -1"},
        {[](auto& r) { r.CleanUpBordersAndNoise(Variant(), hxrbWest); }, "Removed 0"},
        {[](auto& r) { r.SetSelected(1, false); }, "Property 8001 1"},
        {[](auto& r) { r.SetSelected(true); }, ""},
        {[](auto& r) { r.SetOptionFlags(hxofConnect8); }, "Property 8002 -1"},
        {[](auto& r) { r.SetOptionFlags(hxofCopyDisplayedObjects); }, ""},
        {[&](auto& r) { r.SetSpatialCalibration(Calibration(2, 2)); }, "Property 8029 -1"},
        {[](const api::Regions& r) { r.As<Basic>().SetName(u"a"); }, "Property 8473 -1"},
        {[](const api::Regions& r) { r.As<Basic>().SetFeatureNames(0, u"a"); },
         "Appearance 8484 0"},
    };
    for (int number = 0; const auto& [edit, event] : cases) {
        // Each case starts from new boxes, and the log is connected only once they exist, so that
        // making them is not recorded.
        const api::Regions regions = RowOfBoxes(3);
        EventLog log(regions);
        edit(regions);
        // Builds a list of no or one event, so a second event fails the case just as a missing one
        // does.
        EXPECT_EQ(log.Take(), std::vector(event.empty() ? 0 : 1, event)) << "case " << number;
        ++number;
    }
}

TEST_F(Collection, FiresDirectSinksFirstAndDropsNestedEvents)
{
    const api::Regions regions = RowOfBoxes(3);
    const auto basic = regions.As<api::BasicFeatures>();
    EventLog log(regions, true);
    // The context tells which change is being announced only while the event runs. Were events
    // inside a handler let through, Move would call this handler again and add entries to the log.
    log.onChange = [&] {
        EXPECT_EQ(basic.NotifyContext(), hxfcmFeatureRemoved);
        regions.Move(1, 1);
    };
    regions.RemoveFeature(1);
    EXPECT_THAT(log.Take(), ElementsAre("Change 8009 8 1", "Removed 1", "script Change 8009 8 1",
                                        "script Removed 1"));
    EXPECT_EQ(basic.NotifyContext(), hxfcmNoChanges);

    regions.As<api::HasObject>().SetNotifyEnabled(false);
    // The reset itself still takes place; with notifications off it reaches no sink and leaves no
    // context behind.
    regions.Reset();
    EXPECT_THAT(log.Take(), IsEmpty());
    EXPECT_EQ(basic.NotifyContext(), hxfcmNoChanges);
}

/// Takes the events for scripts as they come, with the types of their arguments in order.
class ScriptArguments final : public Implements<_DHxFeaturesEvents> {
public:
    // One entry for each call, in the order of arrival.
    std::vector<std::pair<DISPID, std::vector<VARTYPE>>> calls;

    // The events arrive through Invoke by their numbers, so type information and name lookup are
    // not offered.
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }

    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* arguments, VARIANT*, EXCEPINFO*,
                   UINT*) override
    {
        EXPECT_EQ(flags, DISPATCH_METHOD);
        EXPECT_EQ(arguments->cNamedArgs, 0u);
        std::vector<VARTYPE> types;
        // COM passes arguments in rgvarg from last to first, so walking it backwards gives the
        // declared order. The test before the decrement keeps the unsigned index from wrapping
        // when there are no arguments.
        for (UINT i = arguments->cArgs; i-- > 0;)
            types.push_back(arguments->rgvarg[i].vt);
        calls.emplace_back(id, std::move(types));
        return S_OK;
    }
};

TEST_F(Collection, ScriptsGetTheirArgumentsAsTheyAlwaysHave)
{
    const api::Regions regions = RowOfBoxes(2);
    const auto script = Make<ScriptArguments>();
    const EventConnection connection(regions.Get(), _DHxFeaturesEvents::kIid, script.Get());
    regions.SetSelected(1, false);

    using Call = std::pair<DISPID, std::vector<VARTYPE>>;
    // The third argument of the property event must arrive as a 16-bit integer, unlike that of
    // ChangeMade; a script sees the exact type, so widening it would be a visible change.
    EXPECT_THAT(script->calls, ElementsAre(Call{_DHxFeaturesEvents::kIdChangeMade,
                                                {VT_DISPATCH, VT_I4, VT_I4, VT_I4}},
                                           Call{_DHxFeaturesEvents::kIdPropertyChanged,
                                                {VT_DISPATCH, VT_I4, VT_I2, VT_I4}}));
}

TEST_F(Collection, UndoRestoresFeaturesAndTheModifiedFlag)
{
    const api::Regions regions = NewRegions();
    const auto undo = regions.As<api::Undoable>();
    // The flags go in and out: the snapshot clears hxufWasModified here because the image is
    // unmodified.
    hxUndoFlags flags = hxufWasModified;
    const Variant whileReset = undo.UndoSnapshot(flags);
    EXPECT_EQ(flags, hxufNone);

    regions.SetBox(0, 90, 0, 120, 9);
    const Variant withBox = undo.UndoSnapshot(flags);
    image.SetModified(true);
    // With hxufKeepModified only the features go back, and the image stays marked as modified.
    undo.UndoRestore(whileReset, hxufKeepModified);
    EXPECT_TRUE(regions.IsReset());
    EXPECT_TRUE(image.Modified());

    // The flags from the snapshot say that the image was unmodified then, so the restore also
    // clears the mark. The box reaches past the last column 99 and comes back unclipped.
    undo.UndoRestore(withBox, flags);
    EXPECT_THAT(BoundsOf(regions), ElementsAre(90, 0, 120, 9));
    EXPECT_FALSE(image.Modified());
    EXPECT_REPORTED(OwnCode(201), undo.UndoRestore(Variant(), flags));
}

TEST_F(Collection, AsAreaOfInterestLimitsItsImage)
{
    using Rect = HXU::tCHxRect<LONG>;
    const api::Regions aoi = HXU::GetImageAoi(image.Get());
    // A reset area of interest limits nothing, so it is not active, has no mask and bounds the
    // whole image.
    EXPECT_FALSE(HXU::GetActiveAoi(image.Get()));
    EXPECT_EQ(HXU::GetAoiBounds(image.Get()), (Rect{0, 0, 99, 79}));
    EXPECT_FALSE(aoi.AccessMaskedImageData().Mask());

    NotificationRecorder notifications(image.Get());
    aoi.SetBox(0, -10, 20, 30, 200);
    // Deselecting the box neither adds a second change nor takes it out of the bounds, which are
    // the box cut to the image.
    aoi.SetSelected(false);
    EXPECT_THAT(notifications.TakeChanges(), ElementsAre(8051));
    EXPECT_EQ(HXU::GetAoiBounds(image.Get()), (Rect{0, 20, 30, 79}));
    EXPECT_FALSE(HXU::AoiRestrictsRect(aoi, {0, 20, 30, 79}));
    EXPECT_FALSE(HXU::AoiRestrictsRect(aoi, {}));
    // Row 19 lies just above the top of the box, so part of this rectangle is outside the area.
    EXPECT_TRUE(HXU::AoiRestrictsRect(aoi, {0, 19, 30, 79}));

    aoi.SetEllipse(0, 50, 40, 20, 10);
    // The rectangle equals the bounds of the ellipse, yet its corners lie outside the ellipse
    // itself, so a comparison of bounds would not do.
    EXPECT_TRUE(HXU::AoiRestrictsRect(aoi, {40, 35, 60, 45}));
    const api::ImageData view = aoi.AccessMaskedImageData();
    // The ellipse is 20 wide around column 50, from 40 to 60, and inclusive edges make that 21
    // pixels.
    EXPECT_THAT((Longs{view.Left(), view.Top(), view.Width()}), ElementsAre(40, 35, 21));
    EXPECT_TRUE(view.Mask() == aoi);

    // The ellipse now lies wholly right of the image, which leaves no pixels to give access to.
    aoi.Move(200, 0);
    EXPECT_REPORTED(OwnCode(205), aoi.AccessMaskedImageData());
    EXPECT_REPORTED(OwnCode(204), Create<api::Regions>(u"HxRegions").ClipToImage());
}

} // namespace
} // namespace hx::test
