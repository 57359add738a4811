/*
 * Keeps one collection of features as the reference for the measurements below a feature
 * collection, and marks those measurements stale when it changes. Setting a reference stores it,
 * moves the three notification sources over to it and its image and calibration, and then makes
 * the values that depend on feature data stale. Later events from those sources arrive in
 * OnItemEvent, which registers afresh before it passes the change on. Measurements fetch the
 * reference through ReferenceFeatureCheck, which throws rather than hand out a missing or empty
 * one.
 */
#include "HxRegionLib/measures/reference/ref_features.h"

#include "HxRegionLib/features/host_objects.h"
#include "HxRegionLib/frame/messages.h"
#include "HxRegionLib/measures/change_reasons.h"
#include "HxRegionLib/measures/classes.h"
#include "HxRegionLib/measures/measures.h"
#include "common/objects/ancestors.h"

namespace hx::region {
namespace {

// An item counts as below itself. With a null ancestor the walk runs past the root and the answer
// is false.
bool IsBelow(api::ObjMgrItem item, const api::ObjMgrItem& ancestor)
{
    while (item && item != ancestor)
        item = item.Parent();
    return bool(item);
}

} // namespace

const HXU::ClassEntry kRefFeaturesClass{CLSID_HxRefFeatures, u"HxRegionLib.HxRefFeatures",
                                        Allocate<CHxRefFeatures>};

api::Features CHxRefFeatures::Reference() const
{
    // For an ancestor only the tree item is known, so the collection is looked up from it on each
    // call.
    return heldReference_ ? heldReference_ : TargetOf<api::Features>(referenceItem_);
}

bool CHxRefFeatures::HasUsableReference() const
{
    const api::Features reference = Reference();
    return reference && reference.Count() > 0;
}

ComPtr<CHxFeaturesImpl> CHxRefFeatures::ReferenceFeatureCheck() const
{
    Require(Reference(), kNoReferenceFeature);
    Require(HasUsableReference(), kEmptyReferenceFeature);
    return CHxFeaturesImpl::FromFeaturesObject(Reference().Get());
}

HRESULT CHxRefFeatures::get_ReferenceFeature(IHxFeatures** reference)
{
    return Guarded(kIdReferenceFeature, [&] { Reference().CopyTo(reference); });
}

HRESULT CHxRefFeatures::putref_ReferenceFeature(IHxFeatures* reference)
{
    return Guarded(kIdReferenceFeature, [&] {
        // One collection has several pointers of this type.
        const api::Features features =
            reference ? CHxFeaturesImpl::FromFeaturesObject(reference)->AsFeatures() : nullptr;
        // Setting the same reference again leaves the values valid and fires no notification.
        if (features == Reference())
            return;
        const ComPtr<CHxMeasures> measures = HostItem() ? CHxMeasures::Of(HostItem()) : nullptr;
        Require(measures, E_POINTER, "The object has no place in the host's tree.");
        SetReference(features);
        measures->SetValuesStale(hxmdfFeatureData);
        FireObjectNotify(kIdReferenceFeature);
    });
}

HRESULT CHxRefFeatures::Duplicate(IHxRefFeatures** copy)
{
    return Guarded(kIdDuplicate, [&] {
        const auto duplicate =
            CreateObjectUnder(ControllingUnknown(), u"HxRefFeatures").As<api::RefFeatures>();
        // Going through the public setter gives the copy its own registrations and its own
        // decision whether to hold the reference.
        duplicate.SetReferenceFeature(Reference());
        duplicate.CopyTo(copy);
    });
}

void CHxRefFeatures::DisconnectFrom(const api::ObjMgrItem& item)
{
    // Clearing the reference also detaches the notification sources, while the base class still
    // has its connection.
    SetReference(nullptr);
    CHxFeaturesOperator::DisconnectFrom(item);
}

// The collection of measurements is not made the sink itself: it would take a reference that is the
// area of interest for just that, and knows only the calibration of the measured features.
void CHxRefFeatures::OnItemEvent(const api::ObjMgrItem&, LONG code, const VARIANT& data)
{
    const hxMeasurementDependencyFlags changed =
        code == hxoePropertyChanged ? DependencyOfProperty(As<LONG>(data)) : hxmdfNoDependencies;
    if (changed != hxmdfFeatureData && changed != hxmdfSpatialCalib)
        return;
    // The changed property may be the calibration itself, so the source registered so far can be
    // the wrong object by now.
    FollowReference();
    if (const ComPtr<CHxMeasures> measures = CHxMeasures::Of(HostItem()))
        measures->SetValuesStale(changed);
}

void CHxRefFeatures::SetReference(const api::Features& reference)
{
    const api::ObjMgrItem item = HXU::HostItemFromUnknown(reference.Raw());
    Require(item || !reference, E_POINTER, "The reference has no place in the host's tree.");
    // The old reference stays alive in this variable until the function returns. If this was its
    // last holder, it goes only after the registrations have moved to the new one.
    const api::Features previous =
        std::exchange(heldReference_, IsBelow(HostItem(), item) ? nullptr : reference);
    referenceItem_ = item;
    FollowReference();
}

void CHxRefFeatures::FollowReference()
{
    const api::Features reference = Reference();
    const api::SpatialCalib calibration = reference ? reference.SpatialCalibration() : nullptr;
    referenceSource_.AttachNotifySource(referenceItem_);
    imageSource_.AttachNotifySource(FindAncestorOfType(referenceItem_, kImageType));
    calibrationSource_.AttachNotifySource(HXU::HostItemFromUnknown(calibration.Raw()));
}

} // namespace hx::region
