/*
 * Keeps the value of one measurement and decides when it must be computed again. Readers go
 * through EnsureValue, which calls the ComputeValue of the derived class if the value is stale;
 * changes arrive through MarkStale, in a quiet round and then an announcing one. The value is held
 * as a variant, as an item of the host, or as both once one has been derived from the other.
 * Nearly all of this requires membership in a CHxMeasures collection, which is entered on
 * connecting and left on disconnecting.
 */
#include "HxRegionLib/measures/measure_base.h"

#include "HxRegionLib/frame/messages.h"
#include "HxRegionLib/measures/feature_status.h"
#include "HxRegionLib/measures/measures.h"
#include "common/host_access/application.h"
#include "common/progress/progress_meter.h"
#include "common/values/arrays.h"
#include "common/values/selector.h"
#include "interfaces/host/errors.h"
#include "platform/base/flags.h"
#include "platform/base/scope.h"

namespace hx::region {
namespace {

/// The mark by which the host knows the item that holds a measurement's value.
constexpr DISPID kResultItemId = -0x10000 - IHxMeasure::kIdValueHxObject;

} // namespace

CHxMeasureBase::CHxMeasureBase(const HXU::DispatchIdentity& identity, MeasureFamily family)
    : CHxMeasureInfoBase(identity, family)
{
}

// Defined here because the header only declares CHxMeasures, while releasing the pointer to it
// needs the complete type.
CHxMeasureBase::~CHxMeasureBase() = default;

void CHxMeasureBase::JoinParentMeasures()
{
    EnterCollection(CHxMeasures::Of(HostItem()));
    // Set after joining, so a failure to enter the collection leaves the range as it was.
    range_ = Descriptor().defaultRange;
}

void CHxMeasureBase::Invalidate(hxMeasurementDependencyFlags reason)
{
    // The first call records the reason as pending; the second announces and clears it.
    MarkStale(reason, false);
    MarkStale(reason, true);
}

CHxMeasures& CHxMeasureBase::ParentMeasures() const
{
    RequireSetup();
    return *parentMeasures_;
}

void CHxMeasureBase::EnsureValue()
{
    RequireSetup();
    if (!IsStale())
        return;
    // ComputeValue can run code that asks for this same value. Without this check the inner
    // request would drop and compute the value in the middle of the outer one.
    Require(!computing_, kRecursiveCompute);
    const ScopedValue busy(computing_, true);

    const api::Engine engine = HXU::GetHostEngine(HostItem().Raw(), HXU::ThreadCheck::Skip);
    HXU::CHxProgressMeter meter(HostItem().Raw());
    meter.BeginProgress(GetDisplayNameText());
    // The old value goes first, so if the computation throws, the measurement stays stale and does
    // not offer an outdated result.
    DropValue();
    overtaken_ = false;
    KeepValue(ComputeValue());
    // Whoever observes the progress may have made the change. A script knows its own doings.
    if (overtaken_ && IsCatalogued()) {
        DropValue();
        Throw(E_FAIL, "The features or their image were changed while they were being measured.");
    }
    valueSequence_ = engine.NextSequenceNumber();
    meter.EndProgress();
    // The value is complete, so it is kept.
    Require(!meter.IsActive() || !meter.ProgressObject().Cancelled(), hxheCancelled);
}

Variant CHxMeasureBase::SelectValue(const VARIANT& selector)
{
    const Variant& value = GetComputedValue();
    if (IsMissing(selector))
        return value;
    Require(ResultType() == hxmrtNumeric, kValueNotNumeric);

    const hx::Shape shape = value.Shape();
    // A value without dimensions counts as having no rows.
    const HXU::CHxSelector rows(selector, shape.Rank() > 0 ? static_cast<LONG>(shape[0]) : 0);
    // Selecting everything needs no item in the host, so none is created for it.
    if (rows.IsWhole())
        return value;
    const api::ObjMgrItem item = GetResultObject();
    Require(item, E_POINTER);
    return item.Elements(rows.SelectionAsVariant());
}

api::ObjMgrItem CHxMeasureBase::GetResultObject()
{
    EnsureValue();
    // An existing item is used again, whether it was created here or returned by ComputeValue. If
    // the result has no matching type of item, the function returns null, which SelectValue turns
    // into an error.
    const hxValueType type = resultItem_ ? hxvtNone : GetResultHxObjectType();
    if (type != hxvtNone) {
        resultItem_ =
            GetApplication().CreateValueItem(type, value_, HostItem(), u"", kResultItemId);
        ownsResultItem_ = true;
    }
    return resultItem_;
}

LONG CHxMeasureBase::SequenceNumber(LONG limit)
{
    RequireSetup();
    // A positive limit hides newer values: with limit 10, sequence number 12 gives 0, while 8
    // gives 8 unless the value is stale. A limit of zero or less hides nothing.
    return (limit > 0 && valueSequence_ > limit) || IsStale() ? 0 : valueSequence_;
}

bool CHxMeasureBase::IsStale()
{
    // A positive answer from HasGoneStale is remembered, so it holds until the next computation
    // even if the hook would later answer otherwise.
    if (!valueStale_ && HasGoneStale())
        valueStale_ = true;
    return valueStale_;
}

// The collection reports a change in two rounds, the first of them quiet, so that whoever hears of
// one measurement finds the others stale already.
void CHxMeasureBase::MarkStale(hxMeasurementDependencyFlags reason, bool notifyNow)
{
    RequireSetup();
    Require(reason != hxmdfNoDependencies, E_INVALIDARG);
    // A change can cause further reports of the same reason while it is being handled; stopping
    // them here prevents endless recursion. Other reasons still get through.
    if (HasAny(staleFlagsInProgress_, reason))
        return;
    const ScopedValue inProgress(staleFlagsInProgress_, staleFlagsInProgress_ | reason);

    if (!notifyNow) {
        statistics_.reset();
        if (reason == hxmdfFeaturesStatus && !HasAny(Descriptor().dependencies, reason))
            return;
        overtaken_ = true;
        OnDependenciesChanged(reason);
    }

    // A value that was computed between the two rounds has seen the change.
    const bool seenChange = notifyNow && HasAny(pendingStaleFlags_, reason);
    // A value that is already stale adds no pending reason, so a second change before the next
    // computation fires no further event.
    if (!valueStale_ && !seenChange) {
        valueStale_ = true;
        pendingStaleFlags_ = pendingStaleFlags_ | reason;
    }
    // The pending reasons are cleared before the event fires, so a nested call from a listener
    // cannot announce them again.
    if (notifyNow && std::exchange(pendingStaleFlags_, hxmdfNoDependencies) != hxmdfNoDependencies)
        FireObjectNotify(IHxMeasure::kIdIsValueStale);
}

void CHxMeasureBase::FilterFeatures(bool allInRange)
{
    RequireSetup();
    const api::Features features = InputFeatures();
    Require(features, kNoAncestorFeatures);
    // The range is compared with a single number per feature, which a row of numbers does not
    // offer.
    Require(IsOneDimPerFeature(), kCannotFilter);
    const HXU::ArrayArgument<double> values(GetComputedValue());
    FilterByRange(features, values, range_, allInRange);
}

ValueStatistics CHxMeasureBase::ComputeStatistics()
{
    if (statistics_ && !IsStale())
        return *statistics_;
    const api::Features features = InputFeatures();
    if (!IsOneDimPerFeature() || !features)
        return ValueStatistics::Unknown(-1, -1);
    const HXU::ArrayArgument<double> values(GetComputedValue());
    // Stored last, because GetComputedValue may compute afresh, and DropValue then clears the
    // statistics. The unknown result above is not stored.
    return statistics_.emplace(StatisticsOfSelected(features, values));
}

void CHxMeasureBase::SetRangeBound(double ValueRange::*bound, double value, DISPID member)
{
    // Setting the bound it already has fires nothing. NaN is the exception, since it differs even
    // from itself.
    if (std::exchange(range_.*bound, value) != value)
        FireObjectNotify(member);
}

void CHxMeasureBase::Enable(bool enable)
{
    // Disabling is possible at all times. A request to enable that CanBeEnabled turns down is
    // ignored without an error.
    if (enable == enabled_ || (enable && !CanBeEnabled()))
        return;
    enabled_ = enable;
    FireObjectNotify(IHxMeasure::kIdEnabled);
}

void CHxMeasureBase::SetClientData(const VARIANT& data)
{
    // Clearing the data of a measurement without an identifier does nothing, where RequireIdentity
    // would fail.
    if (Id() == 0 && IsMissing(data))
        return;
    RequireIdentity();
    if (SameValue(userData_, data))
        return;
    // The new data is in place before the value goes stale, so a listener that asks for the value
    // at once gets it computed from this data. Outside a collection Invalidate would throw, hence
    // the check of parentMeasures_.
    userData_ = Variant::ValueOf(data);
    if (parentMeasures_ && HasAny(Descriptor().dependencies, hxmdfUserData))
        Invalidate(hxmdfUserData);
    FireObjectNotify(IHxMeasure::kIdUserData);
}

// A measurement that cannot join stays connected, and fails when it is used.
void CHxMeasureBase::ConnectTo(const api::ObjMgrItem& item)
{
    CHxMeasureInfoBase::ConnectTo(item);
    Guarded(Id(), [&] { JoinParentMeasures(); });
}

void CHxMeasureBase::DisconnectFrom(const api::ObjMgrItem& item)
{
    LeaveCollection();
    DropValue();
    pendingStaleFlags_ = hxmdfNoDependencies;
    userData_.Clear();
    CHxMeasureInfoBase::DisconnectFrom(item);
}

// Without a collection that watches its present features, the value would never go stale again.
void CHxMeasureBase::OnMoved(const api::ObjMgrItem& item)
{
    CHxMeasureInfoBase::OnMoved(item);
    if (!parentMeasures_)
        return;
    ComPtr<CHxMeasures> measures = CHxMeasures::Of(HostItem());
    // A move within the reach of the same collection keeps the value.
    if (measures.Get() == parentMeasures_.Get())
        return;
    LeaveCollection();
    // Marked before entering the new collection. If that fails, the value is stale and
    // parentMeasures_ is null, so later use fails in RequireSetup.
    valueStale_ = true;
    EnterCollection(std::move(measures));
    OnDependenciesChanged(hxmdfAssumedDependencies);
}

void CHxMeasureBase::RequireSetup() const
{
    RequireIdentity();
    Require(parentMeasures_, E_FAIL, "The measurement belongs to no collection of measurements.");
}

const Variant& CHxMeasureBase::GetComputedValue()
{
    EnsureValue();
    // If ComputeValue returned an item, its contents are fetched on first need and then kept
    // beside it until DropValue.
    if (value_.IsEmpty()) {
        Require(resultItem_, E_POINTER);
        value_ = resultItem_.Value();
    }
    return value_;
}

void CHxMeasureBase::KeepValue(Variant value)
{
    // A script may have removed the measurement while it was computing.
    RequireSetup();
    // An item that ComputeValue returned is not marked as owned, so DropValue lets go of it
    // without removing it from the host.
    resultItem_ = api::ObjMgrItem::TryQuery(value);
    if (!resultItem_)
        value_ = std::move(value);
    valueStale_ = false;
}

void CHxMeasureBase::DropValue()
{
    valueStale_ = true;
    statistics_.reset();
    value_.Clear();
    // The members are reset before the item is removed, so code that runs during the removal does
    // not find it here any more.
    const api::ObjMgrItem item = std::exchange(resultItem_, nullptr);
    if (std::exchange(ownsResultItem_, false))
        item.Remove();
}

void CHxMeasureBase::EnterCollection(ComPtr<CHxMeasures> measures)
{
    Require(measures, E_POINTER);
    // The membership is recorded once Enter has succeeded, so LeaveCollection does not try to
    // leave a collection that was not entered.
    measures->Enter(HostItem());
    parentMeasures_ = std::move(measures);
}

void CHxMeasureBase::LeaveCollection()
{
    // The pointer is emptied first, which makes a repeated call harmless; the local copy keeps the
    // collection alive during Leave.
    if (const ComPtr<CHxMeasures> measures = std::exchange(parentMeasures_, nullptr))
        measures->Leave(Id());
}

} // namespace hx::region
