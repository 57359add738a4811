#include "common/sequence/frame_entry.h"

#include "common/values/arrays.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/image_ex.h"
#include "interfaces/host/pixel_type.h"
#include "platform/base/flags.h"

namespace HXU {

namespace api = hx::api;

namespace {

bool FollowsCurrentFrame(const api::Image& image, const VARIANT& frames, DefaultFrames fallback)
{
    return hx::IsMissing(frames) &&
           (fallback == DefaultFrames::CurrentFrame ||
            (fallback == DefaultFrames::AsImageSays && !image.UseFrameSelection()));
}

} // namespace

CHxImageLock::CHxImageLock(api::Image image, api::ImageData data)
    : image_(std::move(image)), data_(std::move(data))
{
    if (data_)
        data_.Lock(true);
    else if (image_)
        image_.Lock(true);
}

CHxImageLock::~CHxImageLock()
{
    if (data_)
        data_->Lock(VARIANT_FALSE);
    else if (image_)
        image_->Lock(VARIANT_FALSE);
}

FrameEntry::FrameEntry(const api::Image& image, const VARIANT& frames, Options options)
    : options_(options)
{
    frames_.Attach(image, frames, options);
    listed_ =
        !frames_.Selector().IsWhole() && !FollowsCurrentFrame(image, frames, options.defaultFrames);
}

FrameEntry::FrameEntry(const api::ImageData& data) : givenData_(data)
{
    frames_.Attach(data.Image(), hx::Variant(data.Frame()), {.holdFrames = false});
    frames_.SetAoiBounds({data.Left(), data.Top(), data.Right(), data.Bottom()});
}

api::PixelType FrameEntry::PixelType() const
{
    if (givenData_)
        return givenData_.PixelType();
    return Image() ? Image().PixelType() : nullptr;
}

void FrameEntry::SetArea(const tCHxRect<LONG>& area)
{
    if (area == Area())
        return;
    hx::Require(!givenData_, hxheAreaFixed);
    frames_.SetAoiBounds(area);
}

bool FrameEntry::Absorb(const FrameEntry& later)
{
    if (givenData_ || later.givenData_ || !Image() || Image() != later.Image())
        return false;
    if (!later.listed_)
        return !later.frames_.IsSingleFrame() || !frames_.IsSingleFrame();
    if (frames_.Selector().IsWhole())
        return true;

    std::vector<LONG> joined(frames_.Selector().begin(), frames_.Selector().end());
    std::ranges::copy(later.frames_.Selector(), std::back_inserter(joined));
    frames_.Attach(later.Image(), MakeArray(joined), options_);
    listed_ = true;
    return true;
}

api::ImageData FrameEntry::AccessFrameData(LONG position, const FrameDataRequest& request)
{
    if (givenData_)
        return GivenData(request.type);
    if (!Image())
        return nullptr;

    const tCHxRect<LONG>& area = Area();
    hx::Require(!area.IsEmpty(), hxheNoOverlap);
    const auto image = Image().TryAs<api::ImageEx>();
    hx::Require(image, E_POINTER);
    const api::ImageData data = image.CreateScaledDataAccess(
        request.type, request.channel, frames_.Current(position),
        MakeArray({area.left, area.top, area.right, area.bottom}),
        MakeArray({request.sizeRatio.x, request.sizeRatio.y}), 0.0, request.flags);
    if (frames_.Aoi() && !hx::HasAny(request.flags, FrameDataRequest::kNoMask))
        data.SetMask(frames_.Aoi());
    return data;
}

api::ImageData FrameEntry::GivenData(const VARIANT& type) const
{
    const api::PixelType own = givenData_.PixelType();
    hx::Require(hx::IsMissing(type) || own.Equals(own.Resolve(type)), hxheWrongPixelType);
    return givenData_;
}

} // namespace HXU
