/*
 * Finds the objects that an operator depends on and keeps its notifications attached to them.
 * ResolveInputs() looks up the features, then the calibrations, then the area of interest, and
 * stores each in an Input. An Input remembers whether it is followed, so the registration moves
 * along when its item is replaced. DisconnectFrom() lets go of all four.
 */
#include "HxRegionLib/frame/features_operator.h"

#include "common/host_access/aoi.h"
#include "common/objects/ancestors.h"

namespace hx::region {

void CHxFeaturesOperator::Input::SetItem(api::ObjMgrItem newItem)
{
    item = std::move(newItem);
    // Applies the remembered choice to the new item; without this the registration would stay with
    // the old one.
    Follow(followed);
}

void CHxFeaturesOperator::Input::Hold(api::Unknown object)
{
    // The registration moves first, while `held` still keeps the old object alive. The old
    // reference is dropped after that.
    SetItem(HXU::HostItemFromUnknown(object.Raw()));
    held = std::move(object);
}

void CHxFeaturesOperator::Input::Follow(bool follow)
{
    followed = follow;
    registration.AttachNotifySource(follow ? item : nullptr);
}

api::Features CHxFeaturesOperator::InputFeatures() const
{
    return TargetOf<api::Features>(features_.item);
}

api::Regions CHxFeaturesOperator::InputAoi() const
{
    return TargetOf<api::Regions>(aoi_.item);
}

api::SpatialCalib CHxFeaturesOperator::GetSpatialCalibration() const
{
    if (const api::Features features = InputFeatures())
        return features.SpatialCalibration();
    const api::Image image = CachedImage();
    return image ? image.SpatialCalibration() : nullptr;
}

void CHxFeaturesOperator::FollowSpatialCalibration(bool follow)
{
    // Just the flag is set here, since Hold() attaches or detaches by it. When following ends, the
    // calibration is released too.
    spatialCalibration_.followed = follow;
    WatchSpatialCalibration();
}

void CHxFeaturesOperator::FollowIntensityCalibration(bool follow)
{
    intensityCalibration_.followed = follow;
    WatchIntensityCalibration();
}

void CHxFeaturesOperator::WatchSpatialCalibration()
{
    spatialCalibration_.Hold(spatialCalibration_.followed ? GetSpatialCalibration() : nullptr);
}

void CHxFeaturesOperator::WatchIntensityCalibration()
{
    intensityCalibration_.Hold(intensityCalibration_.followed ? GetIntensityCalibration()
                                                              : nullptr);
}

void CHxFeaturesOperator::ResolveAoi(bool useImageSet)
{
    const auto scope = useImageSet ? HXU::AoiScope::WholeSet : HXU::AoiScope::Image;
    aoi_.SetItem(HXU::HostItemFromUnknown(HXU::FindImageAoi(SourceDispatch().Raw(), scope).Raw()));
}

void CHxFeaturesOperator::ResolveInputs()
{
    CHxImageOperator::ResolveInputs();
    // This must precede the calibrations, because the spatial one is taken from the features if
    // there are any.
    features_.SetItem(FindAncestorOfType(HostItem(), kFeaturesType));
    WatchSpatialCalibration();
    WatchIntensityCalibration();
    ResolveAoi(false);
}

void CHxFeaturesOperator::DisconnectFrom(const api::ObjMgrItem& item)
{
    for (Input* input : {&features_, &aoi_, &spatialCalibration_, &intensityCalibration_}) {
        // Also clears the remembered choice, so inputs resolved later are not followed until one
        // of the Follow methods asks for it.
        input->Follow(false);
        input->Hold(nullptr);
    }
    CHxImageOperator::DisconnectFrom(item);
}

} // namespace hx::region
