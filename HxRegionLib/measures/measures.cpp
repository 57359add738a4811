/*
 * Manages the measurements of a set of features: it looks them up, enables, computes and filters
 * them, and tells its event sinks. Changes of the image, the features, the calibration or the area
 * of interest arrive as item events, become dependency flags and reach SetValuesStale, which marks
 * the members concerned. Members report back through OnMemberGoneStale, which gathers them in
 * staleList_ so that a single event can carry many. While staleNesting_ is not 0 such a pass is
 * running, and Add, Remove and AddAll refuse to work.
 */
#include "HxRegionLib/measures/measures.h"

#include "HxRegionLib/frame/messages.h"
#include "HxRegionLib/frame/notify_guard.h"
#include "HxRegionLib/measures/change_reasons.h"
#include "HxRegionLib/measures/classes.h"
#include "HxRegionLib/measures/feature_status.h"
#include "HxRegionLib/measures/measure_lookup.h"
#include "common/objects/ancestors.h"
#include "common/progress/progress_meter.h"
#include "interfaces/HxRegionLib/property_ids.types.h"
#include "interfaces/HxRegionLib/ref_features.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/host_members.h"
#include "platform/automation/enum_variant.h"
#include "platform/base/flags.h"
#include "platform/base/scope.h"
#include "platform/text/encoding.h"

namespace hx::region {
namespace {

/// As an error's help context, Compute has the number before its own.
constexpr DISPID kComputeHelp = 8304;

// Detach moves each reference into the array without counting it again, which is why the vector is
// taken by value. The array then owns the references and releases them when it is destroyed.
Variant ObjectArray(std::vector<api::Measure> measures)
{
    SafeArray array(VT_DISPATCH, measures.size());
    IDispatch** next = array.Elements<IDispatch*>().data();
    for (api::Measure& measure : measures)
        *next++ = measure.Detach();
    return array;
}

/// The exclusions that the filters would give together. The features end as they were, and nobody
/// sees the states in between.
Variant TryFilters(const api::Features& features, std::span<const api::Measure> filters,
                   bool allInRange)
{
    // Declared before restore, so it is destroyed after it: the exclusions are put back while
    // notifications are still held.
    const CNotifyGuard silence(features.Raw());
    const Variant original = GetExclusions(features);
    // Runs on every way out, also when a filter throws. ToHResult keeps an error in the restoring
    // itself from escaping a destructor.
    const ScopeExit restore([&] { ToHResult([&] { SetExclusions(features, original); }); });

    // With allInRange no feature starts out excluded, so the filters can only narrow the set;
    // otherwise all start as out of range and the filters bring features back.
    SetExclusions(features, allInRange ? hxfsfNoFlags : hxfsfOutOfRange);
    for (const api::Measure& measure : filters)
        measure.Filter(allInRange);
    // The result is read before the locals are destroyed, so it holds the filtered state and not
    // the restored one.
    return GetExclusions(features);
}

} // namespace

const HXU::ClassEntry kMeasuresClass{CLSID_HxMeasures, u"HxRegionLib.HxMeasures",
                                     Allocate<CHxMeasures>};

// Dispatch sinks are served before those of the custom interface. The callable meets two different
// caller types, so it has to be generic, as the lambdas with an auto parameter are.
template <class Fire>
void CHxMeasures::FireEvent(Fire fire)
{
    // A handler may let go of the collection.
    const ComPtr<CHxMeasures> self = this;
    dispatchEvents_.ForEachSink(
        [&](IUnknown* sink) { fire(SinkCaller<_DHxMeasuresEvents>(sink)); });
    events_.ForEachSink([&](IUnknown* sink) { fire(SinkCaller<_IHxMeasuresEvents>(sink)); });
}

// Lookup::Existing means that asking for the collection does not create one.
ComPtr<CHxMeasures> CHxMeasures::Of(const api::ObjMgrItem& item)
{
    const api::ObjMgrItem measures =
        HXU::GetExtendedProperty(item, {.name = u"Measures"}, HXU::Lookup::Existing);
    return ImplementationOf<CHxMeasures>(TargetOf<api::Measures>(measures).Raw());
}

// A member that fails must not keep the others from going stale, so the results are not looked at.
void CHxMeasures::SetValuesStale(hxMeasurementDependencyFlags changed)
{
    const ComPtr<CHxMeasures> self = this;
    // Counts this call for as long as it runs, also if it is left by an exception. Notices that
    // arrive meanwhile are collected and not fired one by one.
    const ScopedValue nesting(staleNesting_, staleNesting_ + 1);
    // The loops work on a copy, since notices sent by the members can lead back into this object
    // and alter members_.
    const std::vector<MemberList::Member> members = members_.All();
    // The first pass marks without notifying, so that whoever reacts to a notice in the second
    // pass finds all affected members stale already.
    for (const MemberList::Member& member : members) {
        // The statistics of every member depend on which features are selected.
        if (HasAny(member.dependencies, changed) || changed == hxmdfFeaturesStatus)
            member.measure->SetValueStale(changed, VARIANT_FALSE);
    }

    // The flags are recorded only if the second pass added to the list. If it held 2 members
    // before and still holds 2, nobody enabled was affected and changed is left out of the event.
    const std::size_t reported = staleList_.size();
    for (const MemberList::Member& member : members) {
        if (HasAny(member.dependencies, changed))
            member.measure->SetValueStale(changed, VARIANT_TRUE);
    }
    if (staleList_.size() != reported)
        staleFlags_ = staleFlags_ | changed;
    // Only the outermost call fires; an inner one merely adds to the list.
    if (staleNesting_ == 1)
        FireMeasuresGoneStale();
}

// Looking up a measurement also makes it a member. The result is null for an unknown name, whereas
// an unknown identifier throws.
api::Measure CHxMeasures::Member(const Variant& key)
{
    const api::ObjMgrItem item = LookupMeasure(HostItem(), key);
    if (item)
        members_.Add(item);
    return TargetOf<api::Measure>(item);
}

// A missing argument succeeds with null. Of several keys only the first is used, and an empty
// array is an error.
HRESULT CHxMeasures::get_Item(VARIANT id, IHxMeasure** measure)
{
    return Guarded(ID_IHxMeasures_Item, [&] {
        Out(measure) = nullptr;
        if (IsMissing(id))
            return;
        const std::vector<Variant> keys = MeasureKeysOf(id);
        Require(!keys.empty(), hxheTooFewElements);
        Member(keys.front()).CopyTo(measure);
    });
}

// The enumerator gets a copy of the list, so later additions and removals do not disturb a running
// enumeration.
HRESULT CHxMeasures::get__NewEnum(IUnknown** enumerator)
{
    return ToHResult([&] {
        const std::vector<api::Measure> measures = members_.Listed();
        MakeEnumerator({measures.begin(), measures.end()}).CopyTo(enumerator);
    });
}

HRESULT CHxMeasures::get_Count(LONG* count)
{
    return Guarded(kIdCount, [&] { Out(count) = static_cast<LONG>(members_.ListedIds().size()); });
}

// Whatever goes wrong inside, the caller sees E_INVALIDARG, but with the original detail text.
HRESULT CHxMeasures::Select(VARIANT ids, VARIANT_BOOL enable)
{
    return Guarded(kIdSelect, [&] {
        try {
            SelectByKey(ids, enable != VARIANT_FALSE);
        } catch (const Error& error) {
            Throw(E_INVALIDARG, error.Detail());
        }
    });
}

HRESULT CHxMeasures::SelectAll(hxMeasurementCategoryFlags categories, VARIANT_BOOL enable)
{
    return Guarded(kIdSelectAll, [&] { SelectByCategory(categories, enable != VARIANT_FALSE); });
}

HRESULT CHxMeasures::Unselect(VARIANT ids)
{
    return Select(ids, VARIANT_FALSE);
}

HRESULT CHxMeasures::Compute()
{
    return Guarded(kComputeHelp, [&] { ComputeEnabled(); });
}

HRESULT CHxMeasures::Filter(VARIANT_BOOL allInRange)
{
    return Guarded(kIdFilter, [&] { FilterFeatures(allInRange != VARIANT_FALSE); });
}

HRESULT CHxMeasures::Add(IHxObjMgrItem* item)
{
    return Guarded(kIdAdd, [&] {
        RequireIdle();
        Require(item, E_INVALIDARG);
        members_.Add(item);
    });
}

// An identifier of 0 stands for all listed members, 7 for just that one, and -1 is refused. The
// identifiers are copied before the loop, as RemoveMember changes the list they come from.
HRESULT CHxMeasures::Remove(LONG id)
{
    return Guarded(kIdRemove, [&] {
        RequireIdle();
        Require(id >= 0, E_INVALIDARG);
        for (const LONG each : id == 0 ? members_.ListedIds() : std::vector{id})
            RemoveMember(each);
    });
}

// Without a host item there is nothing to look up, and the call succeeds without doing anything.
HRESULT CHxMeasures::AddAll()
{
    return Guarded(kIdAddAll, [&] {
        if (!HostItem())
            return;
        RequireIdle();
        for (const api::ObjMgrItem& item : LookupAllMeasures(HostItem()))
            members_.Add(item);
    });
}

void CHxMeasures::ConnectTo(const api::ObjMgrItem& item)
{
    Implements::ConnectTo(item);
    item.SetKind(u"MeasuresCollection");
    FollowImage();
    FollowFeatures();
    // Must be known before FollowAoi, which takes it as its argument, and OnPropertyChanged reads
    // it later.
    underReference_ = bool(FindAncestor<api::RefFeatures>(item));
    FollowAoi(!underReference_);
    FollowSpatialCalibration();
    FollowIntensityCalibration();
}

void CHxMeasures::DisconnectFrom(const api::ObjMgrItem& item)
{
    members_.Clear();
    staleList_.clear();
    Implements::DisconnectFrom(item);
}

// The image and the area of interest are noted before the base class handles the move, as they can
// be different afterwards. A new image already implies hxmdfAoi, so the area is compared only if
// the image stayed the same.
void CHxMeasures::OnMoved(const api::ObjMgrItem& item)
{
    const api::ObjMgrItem image = ImageItem();
    const api::ObjMgrItem aoi = AoiItem();
    Implements::OnMoved(item);
    if (ImageItem() != image)
        SetValuesStale(hxmdfImageLuminance | hxmdfIntensityCalib | hxmdfSpatialCalib | hxmdfAoi);
    else if (AoiItem() != aoi)
        SetValuesStale(hxmdfAoi);
}

void CHxMeasures::OnItemEvent(const api::ObjMgrItem& item, LONG code, const VARIANT& data)
{
    if (code == hxoePropertyChanged)
        return OnPropertyChanged(item, As<LONG>(data));
    // A changed frame matters only if it is the one the image currently shows; a change to frame 3
    // while frame 0 is current leaves the values fresh.
    const auto image = code == hxoeFrameChanged ? TargetOf<api::Image>(item) : nullptr;
    if (image && api::Frame::Query(data).Index() == image.CurrentFrame())
        SetValuesStale(hxmdfImageLuminance);
}

// A member's own staleness is handled first and goes no further. At the end a single branch
// applies: if feature data changes in the area of interest, hxmdfAoi goes out, joined by
// hxmdfFeatureData if that item is also the one being measured.
void CHxMeasures::OnPropertyChanged(const api::ObjMgrItem& item, LONG property)
{
    if (property == IHxMeasure::kIdIsValueStale)
        return OnMemberGoneStale(item);
    // This counter is how the selecting methods learn that something really changed; items that
    // are not listed do not count.
    if (property == IHxMeasure::kIdEnabled && members_.FindListed(item.Id()))
        ++selectChangeCount_;

    const hxMeasurementDependencyFlags changed = DependencyOfProperty(property);
    if (changed == hxmdfSpatialCalib)
        WatchSpatialCalibration();
    if (changed == hxmdfIntensityCalib)
        WatchIntensityCalibration();

    // The features that are measured may themselves be the area of interest.
    if (underReference_ && IsAreaOfInterestOf(item, property))
        SetValuesStale(hxmdfAoi);
    else if (changed == hxmdfFeatureData && item == AoiItem())
        SetValuesStale(item == FeaturesItem() ? hxmdfAoi | hxmdfFeatureData : hxmdfAoi);
    else if (changed != hxmdfNoDependencies)
        SetValuesStale(changed);
}

// An area of interest tells its image or image set of its lasting changes.
bool CHxMeasures::IsAreaOfInterestOf(const api::ObjMgrItem& item, LONG property) const
{
    const bool fromImage = item == ImageItem() || item == ImageSetItem();
    return fromImage && (property == ID_IHxRegions_Aoi || property == hxhmImageSetAoi);
}

void CHxMeasures::OnMemberGoneStale(const api::ObjMgrItem& item)
{
    const api::Measure measure = members_.FindListed(item.Id());
    // Without sinks nothing is collected, so the list does not keep measurements alive for an
    // event that nobody receives.
    if (!measure || !measure.Enabled() || !(events_.HasSinks() || dispatchEvents_.HasSinks()))
        return;
    staleList_.push_back(measure);
    if (staleNesting_ == 0)
        FireMeasuresGoneStale();
}

// The flags and the list are emptied before the event goes out, so a handler that causes new
// staleness starts from clean ones and the same members are not reported twice.
void CHxMeasures::FireMeasuresGoneStale()
{
    const hxMeasurementDependencyFlags changed = std::exchange(staleFlags_, hxmdfNoDependencies);
    if (staleList_.empty())
        return;
    const Variant measures = ObjectArray(std::exchange(staleList_, {}));
    FireEvent([&](auto sink) { sink->MeasuresGoneStale(this, measures, changed); });
}

void CHxMeasures::RequireIdle() const
{
    Require(staleNesting_ == 0, hxheWrongState);
}

void CHxMeasures::RemoveMember(LONG id)
{
    const api::Measure measure = members_.FindListed(id);
    if (!measure)
        return;
    // A direct call whose HRESULT is ignored, so a measurement that refuses to drop its data can
    // still be removed.
    measure->put_UserData(Variant());
    const api::ObjMgrItem item = HXU::HostItemFromUnknown(measure.Raw());
    // A member whose item still has the same parent as this collection is only unlisted; any
    // other, including one without an item, is erased.
    if (item && item.Parent() == ParentItem())
        members_.Unlist(id);
    else
        members_.Erase(id);
}

void CHxMeasures::SelectByKey(const VARIANT& keys, bool enable)
{
    if (IsMissing(keys))
        return SelectByCategory(hxmcfAllCategories, enable);
    // Elements of a variant array are handled one at a time, so names and identifiers may be mixed
    // and arrays nested. An array of a name and the number 12 makes two inner calls, each of which
    // fires its own event if it changed something.
    if (Dereferenced(keys).vt == (VT_ARRAY | VT_VARIANT)) {
        for (const Variant& element : Elements<Variant>(ArrayOf(keys)))
            SelectByKey(element, enable);
        return;
    }

    const ULONG previousCount = selectChangeCount_;
    for (const Variant& key : MeasureKeysOf(keys)) {
        const api::Measure measure = Member(key);
        // Only a name can get here, since an unknown identifier has thrown in Member; that is why
        // the key can be read as a string for the message.
        if (!measure) {
            Throw(E_INVALIDARG, "These features have no measurement named \"" +
                                    ToUtf8(key.As<std::u16string>()) + "\".");
        }
        measure.SetEnabled(enable);
    }
    FireIfSelectionChanged(previousCount);
}

void CHxMeasures::SelectByCategory(hxMeasurementCategoryFlags categories, bool enable)
{
    const ULONG previousCount = selectChangeCount_;
    for (const api::Measure& measure : members_.Listed()) {
        if (categories == hxmcfAllCategories ||
            HasAny(measure.Attributes(hxmaidCategories).As<LONG>(), categories))
            measure.SetEnabled(enable);
    }
    FireIfSelectionChanged(previousCount);
}

// If the counter was 4 and two members were switched, it is now 6 and one event goes out for both;
// if it is still 4, none does.
void CHxMeasures::FireIfSelectionChanged(ULONG previousCount)
{
    if (selectChangeCount_ != previousCount)
        FireEvent([&](auto sink) { sink->SelectChanged(this); });
}

std::vector<api::Measure> CHxMeasures::EnabledMembers() const
{
    std::vector<api::Measure> measures = members_.Listed();
    std::erase_if(measures, [](const api::Measure& measure) { return !measure.Enabled(); });
    return measures;
}

// With nothing enabled there is neither progress nor a ComputeDone event. If a member fails, the
// exception skips those after it and the event too.
void CHxMeasures::ComputeEnabled()
{
    const std::vector<api::Measure> measures = EnabledMembers();
    if (measures.empty())
        return;

    HXU::CHxProgressMeter meter(HostItem().Raw());
    meter.BeginProgressWithStringId(kComputingText);
    meter.SetPassCount(static_cast<LONG>(measures.size()));
    for (const api::Measure& measure : measures) {
        // A member whose value is fresh opens no level of its own, but has its share all the same.
        const HXU::ProgressLevel level(meter);
        measure.Compute();
    }
    meter.EndProgress();
    FireEvent([&](auto sink) { sink->ComputeDone(this); });
}

// The values are computed first, because the filters compare them with their ranges. The enabled
// members are read only after that, since a ComputeDone handler may have changed them.
void CHxMeasures::FilterFeatures(bool allInRange)
{
    const api::Features features = InputFeatures();
    Require(features.TryAs<api::HasObject>(), kNoAncestorFeatures);
    if (features.Count() == 0)
        return;
    ComputeEnabled();

    std::vector<api::Measure> filters = EnabledMembers();
    // Drops members that do not give one number for each feature, as their values cannot be
    // compared with a range.
    std::erase_if(filters, [](const api::Measure& measure) {
        return !measure.Attributes(hxmaidCanFilter).As<bool>();
    });
    if (filters.empty())
        return;
    // TryFilters works silently and puts the old state back; the combined result is then set in
    // one step with notifications on, so observers see a single change.
    SetExclusions(features, TryFilters(features, filters, allInRange));
    FireEvent([&](auto sink) { sink->FilterDone(this); });
}

} // namespace hx::region
