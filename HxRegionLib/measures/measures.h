#pragma once

#include "HxRegionLib/frame/features_operator.h"
#include "HxRegionLib/measures/member_list.h"
#include "interfaces/HxRegionLib/measures.h"
#include "platform/com/connection_point.h"

namespace hx::region {

/// The measurements of one collection of features. It alone follows the features, the image, the
/// area of interest and the calibrations, and passes their changes on to its members.
class CHxMeasures final : public Implements<HXU::CHxOperator<IHxMeasures, CHxFeaturesOperator>,
                                            ConnectionPointContainer, Implementation<CHxMeasures>> {
public:
    static constexpr IID kImplementationIid = Guid("7D1F5C52-93B4-4E0A-8C57-2F6B0A9D41E3");

    CHxMeasures() : Implements(CLSID_HxMeasures) {}

    /// The collection of the features that the item stands for or is below, created if need be;
    /// null when there are no such features.
    static ComPtr<CHxMeasures> Of(const api::ObjMgrItem& item);

    /// Marks the members that depend on any of this stale, and reports them in one event.
    void SetValuesStale(hxMeasurementDependencyFlags changed);

    /// The measurement with this name or identifier, which becomes a member. Null for an unknown
    /// name.
    api::Measure Member(const Variant& key);

    /// For a measurement that is being connected or disconnected, which may happen at any time.
    void Enter(const api::ObjMgrItem& item) { members_.Add(item); }
    void Leave(LONG id) { members_.Erase(id); }

    // IHxMeasures
    HRESULT get_Item(VARIANT id, IHxMeasure** measure) override;
    HRESULT get__NewEnum(IUnknown** enumerator) override;
    HRESULT get_Count(LONG* count) override;
    HRESULT Select(VARIANT ids, VARIANT_BOOL enable) override;
    HRESULT SelectAll(hxMeasurementCategoryFlags categories, VARIANT_BOOL enable) override;
    HRESULT Unselect(VARIANT ids) override;
    HRESULT Compute() override;
    HRESULT Filter(VARIANT_BOOL allInRange) override;
    HRESULT Add(IHxObjMgrItem* item) override;
    HRESULT Remove(LONG id) override;
    HRESULT AddAll() override;

private:
    void ConnectTo(const api::ObjMgrItem& item) override;
    void DisconnectFrom(const api::ObjMgrItem& item) override;
    void OnMoved(const api::ObjMgrItem& item) override;
    void OnItemEvent(const api::ObjMgrItem& item, LONG code, const VARIANT& data) override;

    void OnPropertyChanged(const api::ObjMgrItem& item, LONG property);
    bool IsAreaOfInterestOf(const api::ObjMgrItem& item, LONG property) const;
    void OnMemberGoneStale(const api::ObjMgrItem& item);
    void FireMeasuresGoneStale();
    /// Calls `fire(sink)` for the dispatch sinks and then for the others.
    template <class Fire>
    void FireEvent(Fire fire);

    void RequireIdle() const;
    void RemoveMember(LONG id);
    void SelectByKey(const VARIANT& keys, bool enable);
    void SelectByCategory(hxMeasurementCategoryFlags categories, bool enable);
    void FireIfSelectionChanged(ULONG previousCount);
    std::vector<api::Measure> EnabledMembers() const;
    void ComputeEnabled();
    void FilterFeatures(bool allInRange);

    MemberList members_{*this};
    /// The members that the next MeasuresGoneStale reports, and why.
    std::vector<api::Measure> staleList_;
    hxMeasurementDependencyFlags staleFlags_ = hxmdfNoDependencies;
    int staleNesting_ = 0;
    ULONG selectChangeCount_ = 0;
    /// Below a reference the area of interest is heard of only through its image.
    bool underReference_ = false;

    ConnectionPoint events_{*this, _IHxMeasuresEvents::kIid};
    ConnectionPoint dispatchEvents_{*this, _DHxMeasuresEvents::kIid};
};

} // namespace hx::region
