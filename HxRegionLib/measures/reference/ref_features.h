#pragma once

#include "HxRegionLib/features/features_impl.h"
#include "HxRegionLib/frame/features_operator.h"
#include "HxRegionLib/measures/reference/distance_lines.h"
#include "interfaces/HxRegionLib/ref_features.h"

namespace hx::region {

/// HxRefFeatures: holds the reference that the features above it are measured against, and makes
/// its measurements stale when the reference or the calibration of that changes.
class CHxRefFeatures final
    : public Implements<HXU::CHxOperator<IHxRefFeatures, CHxFeaturesOperator>,
                        Implementation<CHxRefFeatures>> {
public:
    static constexpr IID kImplementationIid = Guid("E35B438F-00B8-4108-AAA4-62664818798F");

    CHxRefFeatures() : Implements(CLSID_HxRefFeatures) {}

    /// Null when there is none.
    api::Features Reference() const;
    bool HasUsableReference() const;
    /// The reference; throws when there is none, or when it has no features.
    ComPtr<CHxFeaturesImpl> ReferenceFeatureCheck() const;

    /// Shared by all the measurements.
    DistanceLineSettings& Settings() { return settings_; }

    // IHxRefFeatures
    HRESULT get_ReferenceFeature(IHxFeatures** reference) override;
    HRESULT putref_ReferenceFeature(IHxFeatures* reference) override;
    HRESULT Duplicate(IHxRefFeatures** copy) override;

private:
    void DisconnectFrom(const api::ObjMgrItem& item) override;
    void OnItemEvent(const api::ObjMgrItem& item, LONG code, const VARIANT& data) override;

    void SetReference(const api::Features& reference);
    void FollowReference();

    api::ObjMgrItem referenceItem_;
    /// Null for a reference that is an ancestor, which would be kept alive for ever.
    api::Features heldReference_;
    NotifyRegistration referenceSource_{*this};
    NotifyRegistration imageSource_{*this};
    NotifyRegistration calibrationSource_{*this};
    DistanceLineSettings settings_;
};

} // namespace hx::region
