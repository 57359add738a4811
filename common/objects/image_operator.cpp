#include "common/objects/image_operator.h"

#include "common/objects/ancestors.h"

namespace hx {

api::Image CHxImageOperator::CachedImage() const
{
    return TargetOf<api::Image>(imageItem_);
}

api::Dispatch CHxImageOperator::SourceDispatch() const
{
    return TargetOf<api::Dispatch>(imageItem_ ? imageItem_ : imageSetItem_);
}

api::IntensityCalib CHxImageOperator::GetIntensityCalibration() const
{
    const api::Image image = CachedImage();
    return image ? image.IntensityCalibration() : nullptr;
}

void CHxImageOperator::FollowImage(bool imageOnly)
{
    following_ = imageOnly ? Following::Image : Following::ImageOrSet;
    MoveImageRegistration();
}

void CHxImageOperator::StopFollowingImage()
{
    following_ = Following::Nothing;
    imageSource_.Detach();
}

void CHxImageOperator::ResolveInputs()
{
    ResolveImageInput();
    MoveImageRegistration();
}

// An operator whose surroundings are incomplete stays connected, and fails when it is used.
void CHxImageOperator::ConnectTo(const api::ObjMgrItem& item)
{
    CHxOperatorBase::ConnectTo(item);
    ToHResult([&] { ResolveInputs(); });
}

void CHxImageOperator::OnMoved(const api::ObjMgrItem& item)
{
    CHxOperatorBase::OnMoved(item);
    ToHResult([&] { ResolveInputs(); });
}

void CHxImageOperator::DisconnectFrom(const api::ObjMgrItem& item)
{
    StopFollowingImage();
    imageItem_ = nullptr;
    imageSetItem_ = nullptr;
    CHxOperatorBase::DisconnectFrom(item);
}

void CHxImageOperator::ResolveImageInput()
{
    imageItem_ = FindAncestorOfType(HostItem(), kImageType);
    imageSetItem_ = imageItem_ ? nullptr : FindAncestorOfType(HostItem(), kImageSetType);
}

void CHxImageOperator::MoveImageRegistration()
{
    if (following_ == Following::Nothing)
        return;
    const bool useSet = !imageItem_ && following_ == Following::ImageOrSet;
    imageSource_.AttachNotifySource(useSet ? imageSetItem_ : imageItem_);
}

} // namespace hx
