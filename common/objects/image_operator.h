#pragma once

#include "common/objects/notify_registration.h"
#include "common/objects/operator.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/image.h"

namespace hx {

/// An operator that works on the nearest image above it in the host's tree or, when there is none,
/// on the nearest image set.
///
///     class CHxThing final : public HXU::CHxOperator<IHxThing, CHxImageOperator> {
///
/// What an operator follows arrives at OnItemEvent. It goes on following the same kind of object
/// when its surroundings change, until it is disconnected.
class CHxImageOperator : public HXU::CHxOperatorBase {
public:
    using CHxOperatorBase::CHxOperatorBase;

    /// Each of these is null when there is none.
    const api::ObjMgrItem& ImageItem() const { return imageItem_; }
    const api::ObjMgrItem& ImageSetItem() const { return imageSetItem_; }
    api::Image CachedImage() const;
    /// The image, or else the image set.
    api::Dispatch SourceDispatch() const;
    api::IntensityCalib GetIntensityCalibration() const;

protected:
    /// Follows the image or, unless `imageOnly` is set, the image set in its place.
    void FollowImage(bool imageOnly = false);
    void StopFollowingImage();

    /// Looks at the surroundings again, on connecting and after every move. It must not fail for
    /// want of an ancestor. An override calls the base first.
    virtual void ResolveInputs();

    void ConnectTo(const api::ObjMgrItem& item) override;
    void DisconnectFrom(const api::ObjMgrItem& item) override;
    void OnMoved(const api::ObjMgrItem& item) override;

private:
    enum class Following { Nothing, Image, ImageOrSet };

    void ResolveImageInput();
    void MoveImageRegistration();

    // Only the items are held: a reference to an ancestor's object would keep it alive for ever.
    api::ObjMgrItem imageItem_;
    api::ObjMgrItem imageSetItem_;
    Following following_ = Following::Nothing;
    NotifyRegistration imageSource_{*this};
};

} // namespace hx
