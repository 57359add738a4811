#pragma once

#include "common/objects/image_operator.h"
#include "interfaces/HxRegionLib/regions.h"

namespace hx::region {

/// An image operator that also knows the nearest collection of features above it, the area of
/// interest of its image, and the calibrations that apply.
class CHxFeaturesOperator : public CHxImageOperator {
public:
    using CHxImageOperator::CHxImageOperator;

    /// Each of these is null when there is none.
    const api::ObjMgrItem& FeaturesItem() const { return features_.item; }
    const api::ObjMgrItem& AoiItem() const { return aoi_.item; }
    api::Features InputFeatures() const;
    api::Regions InputAoi() const;
    /// That of the features, or without them that of the image.
    api::SpatialCalib GetSpatialCalibration() const;

protected:
    void FollowFeatures(bool follow = true) { features_.Follow(follow); }
    void FollowAoi(bool follow = true) { aoi_.Follow(follow); }
    void FollowSpatialCalibration(bool follow = true);
    void FollowIntensityCalibration(bool follow = true);

    /// To be called when a followed calibration has been replaced: the new one is followed instead.
    void WatchSpatialCalibration();
    void WatchIntensityCalibration();

    /// With `useImageSet`, the area of the set that the image belongs to takes the image's place.
    void ResolveAoi(bool useImageSet);

    void ResolveInputs() override;
    void DisconnectFrom(const api::ObjMgrItem& item) override;

private:
    /// One of the objects that the operator works with.
    struct Input {
        explicit Input(IHxObjStandardNotify& sink) : registration(sink) {}

        void SetItem(api::ObjMgrItem newItem);
        /// For an object that its owner may let go of at any time.
        void Hold(api::Unknown object);
        void Follow(bool follow);

        api::Unknown held;
        api::ObjMgrItem item;
        bool followed = false;
        NotifyRegistration registration;
    };

    Input features_{*this};
    Input aoi_{*this};
    Input spatialCalibration_{*this};
    Input intensityCalibration_{*this};
};

} // namespace hx::region
