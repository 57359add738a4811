/*
 * Drives a collection of measurements over regions and checks membership, selection, computing,
 * filtering, and how a change to the regions, image, calibration or area of interest reaches the
 * members. The Measures fixture connects a sink that writes events into a log, which TakeEvents
 * reads and empties. StaleAfter carries most tests of change: it computes the enabled members,
 * applies the change, and returns the names delivered by the stale event.
 */
#include "HxRegionLib/frame/messages.h"
#include "interfaces/HxRegionLib/bit_mask.h"
#include "interfaces/HxRegionLib/property_ids.types.h"
#include "interfaces/HxRegionLib/ref_features.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/errors.h"
#include "platform/automation/enum_variant.h"
#include "tests/HxRegionLib/measures/scripted_measures.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using namespace hx::region;
using HXU::MakeArray;
using testing::ElementsAre;
using testing::IsEmpty;

using Names = std::vector<std::u16string>;

std::u16string NameOf(IUnknown* measure)
{
    return api::Measure::Query(measure).Attributes(hxmaidName).As<std::u16string>();
}

/// Writes each event into a log, after a prefix that tells the two kinds of sink apart.
template <class Events>
class EventLog final : public Implements<Events> {
public:
    // The log is held by reference so that two sinks can share one and the order between them can
    // be read; it must outlive the sink.
    EventLog(std::string prefix, std::vector<std::string>& log) : prefix_(prefix), log_(log) {}

    std::function<void(const Names&, hxMeasurementDependencyFlags)> onStale;

    HRESULT MeasuresGoneStale(IHxMeasures*, VARIANT stale,
                              hxMeasurementDependencyFlags reason) override
    {
        Names names;
        for (IDispatch* measure : Elements<IDispatch*>(ArrayOf(stale)))
            names.push_back(NameOf(measure));
        if (onStale)
            onStale(names, reason);
        return Note("stale");
    }

    HRESULT SelectChanged(IHxMeasures*) override { return Note("select"); }
    HRESULT ComputeDone(IHxMeasures*) override { return Note("compute"); }
    HRESULT FilterDone(IHxMeasures*) override { return Note("filter"); }

private:
    HRESULT Note(const char* event)
    {
        log_.push_back(prefix_ + event);
        return S_OK;
    }

    std::string prefix_;
    std::vector<std::string>& log_;
};

class Measures : public ScriptedMeasuresTest {
protected:
    std::vector<std::string> TakeEvents() { return std::exchange(log, {}); }

    Names Members() const
    {
        Names names;
        for (const Variant& measure : Enumerate(measures.Raw()))
            names.push_back(NameOf(ObjectOf(measure)));
        return names;
    }

    /// The enabled members that a change makes stale; it may fire one event at most.
    Names StaleAfter(const std::function<void()>& change)
    {
        // An already stale member is not announced again, so the values must be current before the
        // change.
        measures.Compute();
        Names stale;
        sink->onStale = [&](const Names& names, auto) {
            // The exchange hands back what an earlier event stored; a second event in one change
            // finds that list filled and fails the test.
            EXPECT_THAT(std::exchange(stale, names), IsEmpty());
        };
        change();
        // The handler refers to the local list and must not outlive this call.
        sink->onStale = nullptr;
        return stale;
    }

    /// An enabled measurement for each dependency, named after it.
    void DefineDependents()
    {
        const std::pair<const char16_t*, hxMeasurementDependencyFlags> kDependents[] = {
            {u"pixels", hxmdfImageLuminance},
            {u"data", hxmdfFeatureData},
            {u"intensity", hxmdfIntensityCalib},
            {u"spatial", hxmdfSpatialCalib},
            {u"aoi", hxmdfAoi},
            {u"status", hxmdfFeaturesStatus},
        };
        for (const auto& [name, dependency] : kDependents)
            Define(name, {}, {{hxmaidDependencies, dependency}});
        measures.Select();
    }

    void WritePixel(LONG frame)
    {
        // Adding 1 changes the byte whatever it held, as 255 wraps to 0. The view goes away on
        // return, so the access ends within the change that StaleAfter observes.
        const api::ImageData view = image.CreateDataAccess({}, hxiiAllChannels, frame);
        *static_cast<BYTE*>(view.RowPointer(0, hxdaWrite)) += 1;
    }

    std::vector<std::string> log;
    const ComPtr<EventLog<DispatchImpl<_DHxMeasuresEvents>>> sink =
        Make<EventLog<DispatchImpl<_DHxMeasuresEvents>>>("", log);
    // Declared last and so destroyed first, before the sink and the log it writes to.
    EventConnection connection{measures.Raw(), _DHxMeasuresEvents::kIid,
                               sink->ControllingUnknown()};
};

TEST_F(Measures, ItemCreatesMembersWhichAreListedByIdentifier)
{
    Register(u"first");
    Register(u"second");
    // Names are matched without regard to case. Asking for the second script first shows that the
    // listing follows the identifiers, not the order of creation.
    const api::Measure second = measures.Item(u"SECOND");
    measures.Item(u"first");
    EXPECT_EQ(Members(), (Names{u"first", u"second"}));
    EXPECT_EQ(measures.Item(second.Attributes(hxmaidID)), second);
    measures.Add(engine.ItemOf(second));
    EXPECT_EQ(measures.Count(), 2);

    // A name that leads to no measurement gives null, but a number gives an error: E_POINTER for
    // the unknown 12345, E_NOINTERFACE for an identifier that belongs to something else, here the
    // area of interest.
    for (const Variant& unknown : {Variant(u"mLnLength"), Variant(u"Aoi"), Variant::Missing()})
        EXPECT_FALSE(measures.Item(unknown));
    EXPECT_ERROR(E_POINTER, measures.Item(12345));
    EXPECT_ERROR(E_NOINTERFACE, measures.Item(ID_IHxRegions_Aoi));
    EXPECT_REPORTED(hxheTooFewElements, measures.Item(HXU::NewArray<LONG>(0)));
    EXPECT_REPORTED(hxheWrongType, measures.Add(engine.ItemOf(regions)));
    EXPECT_ERROR(E_INVALIDARG, measures.Add(nullptr));
    EXPECT_ERROR(E_INVALIDARG, measures.Remove(-1));
}

TEST_F(Measures, TagTheirItemsByKind)
{
    const api::Measure user = Define(u"m", {}).measure;
    const auto area = MemberOf<api::Measure>(regions.Raw(), u"mRgnArea");
    EXPECT_EQ(engine.ItemOf(measures).Kind(), u"MeasuresCollection");
    EXPECT_EQ(engine.ItemOf(area).Kind(), u"Measurement");
    EXPECT_EQ(engine.ItemOf(user).Kind(), u"UserMeasurement");
}

TEST_F(Measures, ARemovedMemberLosesItsDataButStillGoesStale)
{
    const api::Measure measure = Define(u"m", {1}).measure;
    Define(u"other", {1});
    measure.SetUserData(7);
    // Removal clears the user data but leaves the measurement attached to the regions: it can
    // still compute, and a new box makes it stale. Asking for its name makes it a member again,
    // and Remove(0) empties the collection.
    measures.Remove(measure.Attributes(hxmaidID).As<LONG>());
    EXPECT_EQ(Members(), Names{u"other"});
    EXPECT_TRUE(measure.UserData().IsEmpty());

    measure.Compute();
    AddBoxes(1);
    EXPECT_TRUE(measure.IsValueStale());
    measures.Item(u"m");
    EXPECT_EQ(measures.Count(), 2);
    measures.Remove(0);
    EXPECT_EQ(measures.Count(), 0);
}

TEST_F(Measures, AddAllTakesTheUserMeasurementsThatApply)
{
    const std::pair<const char16_t*, hxMeasurementParent> kScripts[] = {
        {u"regions", hxmpChildOfRegions},  {u"lines", hxmpChildOfLines},
        {u"image", hxmpDescendentOfImage}, {u"child", hxmpChildOfImage},
        {u"nowhere", hxmpNoParent},        {u"anywhere", hxmpAnyParent},
    };
    for (const auto& [name, parent] : kScripts)
        Register(name, {}, parent);
    measures.AddAll();
    Names added = Members();
    // AddAll also brings in built-in measurements, whose names start with m; the script names
    // avoid that letter so that they survive here. The child script is left out although image is
    // taken: the regions count as a descendant of the image, not as its child.
    std::erase_if(added, [](const std::u16string& name) { return name.starts_with(u'm'); });
    EXPECT_EQ(added, (Names{u"regions", u"image", u"anywhere"}));
}

TEST_F(Measures, SelectionFiresOneEventWhenSomethingChanges)
{
    const api::Measure size = Define(u"size", {}, {{hxmaidCategories, hxmcfSize}}).measure;
    const api::Measure plain = Define(u"plain", {}).measure;
    const auto state = [&] {
        return std::tuple(size.Enabled(), plain.Enabled(), TakeEvents().size());
    };

    // Two members change in one call and fire one event. Selecting adds to what is enabled, so
    // naming size again changes nothing and fires none.
    measures.Select(SafeArray::From(Names{u"size", u"plain"}));
    EXPECT_EQ(state(), std::tuple(true, true, 1));
    measures.Select(u"size");
    EXPECT_EQ(state(), std::tuple(true, true, 0));
    // Goes by category, so size is switched off while plain, which declares neither category,
    // stays enabled.
    measures.SelectAll(hxmcfSize | hxmcfColor, false);
    EXPECT_EQ(state(), std::tuple(false, true, 1));
    measures.Unselect();
    EXPECT_EQ(state(), std::tuple(false, false, 1));
    // The same two members cost two events here, where the array of plain names above cost one.
    measures.Select(SafeArray::From(std::vector<Variant>{u"size", plain.Attributes(hxmaidID)}));
    EXPECT_EQ(state(), std::tuple(true, true, 2));

    EXPECT_ERROR(E_INVALIDARG, measures.Select(u"unknown"));
    EXPECT_ERROR(E_INVALIDARG, measures.Unselect(12345));
}

TEST_F(Measures, ComputesTheEnabledMembersAndTellsDispatchSinksFirst)
{
    const auto direct = Make<EventLog<_IHxMeasuresEvents>>("direct ", log);
    const EventConnection second(measures.Raw(), _IHxMeasuresEvents::kIid, direct.Get());
    const auto [on, enabled] = Define(u"on", {1});
    const ComPtr<Script> off = Define(u"off", {1}).script;
    measures.Compute();
    EXPECT_THAT(TakeEvents(), IsEmpty());

    enabled.SetEnabled(true);
    const ProgressRecorder progress;
    measures.Compute();
    EXPECT_THAT(TakeEvents(), ElementsAre("compute", "direct compute"));
    EXPECT_EQ(std::pair(on->computations, off->computations), std::pair(1, 0));
    EXPECT_EQ(progress.Count(hxpeStarted), progress.Count(hxpeStopped));

    // The new box forces a recomputation; otherwise Compute would keep the current value and not
    // notice that the script has lost its own. The failure leaves no compute event behind.
    AddBoxes(1);
    on->value.reset();
    EXPECT_REPORTED(kUserValueNotSet, measures.Compute());
    EXPECT_THAT(TakeEvents(), ElementsAre("stale", "direct stale"));
}

TEST_F(Measures, FilterCombinesTheRangesInOneVisibleChange)
{
    AddBoxes(4);
    Define(u"a", {1, 1, 0, 0}, {{hxmaidDefaultRangeMin, 1}});
    Define(u"b", {1, 0, 1, 0}, {{hxmaidDefaultRangeMin, 1}});
    // A single number cannot be matched to features, so it takes no part in the filter.
    Define(u"scalar", {}, {{hxmaidNofDimensions, 0}}).script->value = 1.0;
    measures.Select();
    const auto [script, tooShort] = Define(u"short", {0});
    SetExclusions({hxfsfDeselected, 0, 0, 0});
    TakeEvents();

    NotificationRecorder changes(regions.Raw());
    // Both ranges start at 1, so 1 passes and 0 does not. By default a feature must pass both: a
    // holds 1 1 0 0 and b holds 1 0 1 0, so just the first remains, although it was deselected
    // before. With false one range is enough, and just the last is excluded.
    measures.Filter();
    EXPECT_THAT(Exclusions(), ElementsAre(0, 0x40, 0x40, 0x40));
    EXPECT_THAT(changes.TakeChanges(), ElementsAre(ID_IHxFeatures_FeatureStatusFlags));
    EXPECT_THAT(TakeEvents(), ElementsAre("compute", "filter"));
    measures.Filter(false);
    EXPECT_THAT(Exclusions(), ElementsAre(0, 0, 0, 0x40));

    // One value cannot serve four features. The failure must leave the flags of the previous
    // filter alone and notifications switched on.
    tooShort.SetEnabled(true);
    EXPECT_ERROR(E_FAIL, measures.Filter());
    EXPECT_THAT(Exclusions(), ElementsAre(0, 0, 0, 0x40));
    EXPECT_TRUE(regions.As<api::HasObject>().NotifyEnabled());

    EXPECT_REPORTED(kNoAncestorFeatures, Create<api::Measures>(u"HxMeasures").Filter());
}

TEST_F(Measures, EachChangeReachesTheMembersThatDependOnIt)
{
    DefineDependents();
    const auto aoi = MemberOf<api::Regions>(image.Raw(), u"Aoi");
    EXPECT_EQ(StaleAfter([&] { AddBoxes(1); }), Names{u"data"});
    EXPECT_EQ(StaleAfter([&] { regions.Move(1, 1); }), Names{u"data"});
    const auto mask = api::BitMask::Query(regions.CreateFeatureMask(hxfmfReturnHxBitMask));
    EXPECT_EQ(StaleAfter([&] { regions.SetFromMask(mask); }), Names{u"data"});
    EXPECT_EQ(StaleAfter([&] { SetExclusions({hxfsfDeselected}); }), Names{u"status"});
    EXPECT_EQ(StaleAfter([&] { aoi.SetBox(0, 0, 0, 9, 9); }), Names{u"aoi"});
    EXPECT_EQ(StaleAfter([&] { WritePixel(0); }), Names{u"pixels"});
    EXPECT_EQ(StaleAfter([&] { image.SetCurrentFrame(1); }), Names{u"pixels"});
    EXPECT_EQ(StaleAfter([&] { image.SetRangeMaximum(99); }), Names{});

    // An unselected member still goes stale, but the event does not name it.
    measures.Unselect(u"data");
    EXPECT_EQ(StaleAfter([&] { regions.Reset(); }), Names{});
    EXPECT_TRUE(measures.Item(u"data").IsValueStale());
}

TEST_F(Measures, FollowsWhicheverCalibrationApplies)
{
    DefineDependents();
    const auto first = Create<api::SpatialCalib>(u"HxSpatialCalib");
    const auto second = Create<api::SpatialCalib>(u"HxSpatialCalib");
    const Names spatial = {u"spatial"};
    EXPECT_EQ(StaleAfter([&] { image.SetSpatialCalibration(first); }), spatial);
    EXPECT_EQ(StaleAfter([&] { first.SetScaleX(2); }), spatial);
    // A calibration set on the regions takes over from that of the image, so changes to the first
    // no longer matter and those to the second do.
    EXPECT_EQ(StaleAfter([&] { regions.SetSpatialCalibration(second); }), spatial);
    EXPECT_EQ(StaleAfter([&] { first.SetScaleX(3); }), Names{});
    EXPECT_EQ(StaleAfter([&] { second.SetAngle(30); }), spatial);

    const auto intensity = Create<api::IntensityCalib>(u"HxIntensityCalib");
    EXPECT_EQ(StaleAfter([&] { image.SetIntensityCalibration(intensity); }), Names{u"intensity"});
    EXPECT_EQ(StaleAfter([&] {
                  intensity.SetPoints(MakeArray({0.0, 0.0, 255.0, 1.0}));
              }),
              Names{u"intensity"});
}

TEST_F(Measures, FollowsANewAreaOfInterest)
{
    DefineDependents();
    // Looked up anew on each use, because Remove detaches the area and the next lookup yields
    // another one that the members must follow as well.
    const auto aoi = [&] { return MemberOf<api::Regions>(image.Raw(), u"Aoi"); };
    EXPECT_EQ(StaleAfter([&] { engine.ItemOf(aoi()).Remove(); }), Names{u"aoi"});
    EXPECT_EQ(StaleAfter([&] { aoi().SetBox(0, 0, 0, 9, 9); }), Names{u"aoi"});
}

TEST_F(Measures, BelowAReferenceTheAreaOfInterestIsHeardOfThroughItsImage)
{
    AddBoxes(2);
    const auto pair = MemberOf<api::RefFeatures>(regions.Raw(), u"Reference");
    pair.SetReferenceFeature(regions);
    std::vector<api::Measure> dependents;
    // These belong to the reference pair and not to the collection, so StaleAfter cannot report
    // them. The one that depends on feature data is the control: a change of area must leave it
    // current.
    for (const auto& [name, dependency] :
         {std::pair{u"aoi", hxmdfAoi}, {u"data", hxmdfFeatureData}}) {
        const ComPtr<Script> script = Register(
            name, {{hxmaidDependencies, dependency}, {hxmaidAllowedParent, hxmpChildOfRefFeatures}},
            hxmpChildOfRefFeatures);
        script->value = MakeArray({1.0, 2.0});
        dependents.push_back(MemberOf<api::Measure>(pair.Raw(), name));
    }

    const auto aoi = [&] { return MemberOf<api::Regions>(image.Raw(), u"Aoi"); };
    const std::function<void()> changes[] = {
        [&] { aoi().SetBox(0, 0, 0, 9, 9); },
        [&] { engine.ItemOf(aoi()).Remove(); },
        [&] { aoi().SetBox(0, 1, 1, 5, 5); },
    };
    for (const auto& change : changes) {
        // Computed again before each change; otherwise staleness left by the previous one would
        // hide whether this one arrived.
        for (const api::Measure& measure : dependents)
            measure.Compute();
        change();
        EXPECT_TRUE(dependents[0].IsValueStale());
        EXPECT_FALSE(dependents[1].IsValueStale());
    }
}

TEST_F(Measures, AHandlerFindsAllMembersStaleAndMayComputeThemButNotRemoveThem)
{
    const auto [script, first] = Define(u"first", {1});
    const api::Measure second = Define(u"second", {1}).measure;
    measures.Select();
    measures.Compute();
    TakeEvents();

    sink->onStale = [&](const Names& names, hxMeasurementDependencyFlags reason) {
        EXPECT_EQ(names, (Names{u"first", u"second"}));
        EXPECT_EQ(reason, hxmdfFeatureData);
        // Both members are marked before the event fires. Computing one here is allowed, and its
        // value must still be current afterwards; removing members is refused while the event is
        // under way.
        EXPECT_TRUE(second.IsValueStale());
        measures.Item(u"second").Compute();
        EXPECT_REPORTED(hxheWrongState, measures.Remove(0));
    };
    AddBoxes(1);
    sink->onStale = nullptr;
    EXPECT_THAT(TakeEvents(), ElementsAre("stale"));
    EXPECT_FALSE(second.IsValueStale());

    EXPECT_EQ(StaleAfter([&] { second.SetValueStale(hxmdfOther, true); }), Names{u"second"});
}

TEST_F(Measures, MeasurementsOutliveTheirCollectionAndFeaturesTheirImage)
{
    const api::Measure measure = Define(u"m", {1}).measure;
    // The measurement stays attached to the regions, so it computes and hears of changes without
    // the collection.
    engine.ItemOf(measures).Remove();
    measure.Compute();
    AddBoxes(1);
    EXPECT_TRUE(measure.IsValueStale());

    const auto own = Create<api::Regions>(u"HxRegions", image.Raw());
    const auto survivor = MemberOf<api::Measure>(own.Raw(), u"m");
    survivor.Compute();
    // Closing the image makes the value stale and rules out enabling, as the script's default
    // dependencies need an image, yet a direct Compute must still succeed.
    image.Close();
    EXPECT_TRUE(survivor.IsValueStale());
    EXPECT_FALSE(survivor.Attributes(hxmaidCanBeEnabled).As<bool>());
    survivor.Compute();
}

} // namespace
} // namespace hx::test
