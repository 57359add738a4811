#pragma once

#include "HxRegionLib/measures/measure_info.h"
#include "HxRegionLib/measures/value_statistics.h"

#include <optional>

namespace hx::region {

class CHxMeasures;

/// The body of every measurement: it keeps the value until that goes stale, and is a member of the
/// collection that tells it so. tCHxMeasureOperator puts IHxMeasure in front of it.
class CHxMeasureBase : public CHxMeasureInfoBase {
public:
    CHxMeasureBase(const HXU::DispatchIdentity& identity, MeasureFamily family);
    ~CHxMeasureBase() override;

protected:
    /// The results for all features. It may be an item of the host that holds them.
    virtual Variant ComputeValue() = 0;
    /// Something has changed: the place to drop what the class or its features keep.
    virtual void OnDependenciesChanged(hxMeasurementDependencyFlags /*changed*/) {}
    /// For changes that nobody announces. It is asked whenever a kept value is about to be used.
    virtual bool HasGoneStale() { return false; }
    /// Runs on connecting, when the measurement knows its identifier and its surroundings.
    virtual void JoinParentMeasures();

    /// Makes the value stale and announces that: what a class calls when a setting has changed.
    void Invalidate(hxMeasurementDependencyFlags reason = hxmdfOther);
    CHxMeasures& ParentMeasures() const;

    // What the members of IHxMeasure do.
    void EnsureValue();
    Variant SelectValue(const VARIANT& selector);
    api::ObjMgrItem GetResultObject();
    LONG SequenceNumber(LONG limit);
    bool IsStale();
    void MarkStale(hxMeasurementDependencyFlags reason, bool notifyNow);
    void FilterFeatures(bool allInRange);
    ValueStatistics ComputeStatistics();
    const ValueRange& FilterRange() const { return range_; }
    void SetRangeBound(double ValueRange::*bound, double value, DISPID member);
    bool IsEnabled() const { return enabled_; }
    void Enable(bool enable);
    const Variant& ClientData() const { return userData_; }
    void SetClientData(const VARIANT& data);

    void ConnectTo(const api::ObjMgrItem& item) override;
    void DisconnectFrom(const api::ObjMgrItem& item) override;
    void OnMoved(const api::ObjMgrItem& item) override;

private:
    void RequireSetup() const;
    const Variant& GetComputedValue();
    void KeepValue(Variant value);
    void DropValue();
    void EnterCollection(ComPtr<CHxMeasures> measures);
    void LeaveCollection();

    ComPtr<CHxMeasures> parentMeasures_;

    Variant value_;
    api::ObjMgrItem resultItem_;
    bool ownsResultItem_ = false;
    std::optional<ValueStatistics> statistics_;
    LONG valueSequence_ = 0;

    bool valueStale_ = true;
    /// The reasons for which the value went stale since that was last announced.
    hxMeasurementDependencyFlags pendingStaleFlags_ = hxmdfNoDependencies;
    hxMeasurementDependencyFlags staleFlagsInProgress_ = hxmdfNoDependencies;
    bool computing_ = false;
    /// Something that the value depends on has changed since the computation began.
    bool overtaken_ = false;

    ValueRange range_;
    bool enabled_ = false;
    Variant userData_;
};

} // namespace hx::region
