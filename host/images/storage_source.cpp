#include "host/images/storage_source.h"

#include "interfaces/host/errors.h"
#include "platform/base/flags.h"

namespace hx::host {

StorageSource::StorageSource(api::ImageStorage storage, const FrameStore& frames)
    : storage_(std::move(storage))
{
    Require(storage_.Open(), hxheFrameUnavailable, "The storage cannot be opened.");
    try {
        Require(HasAny(storage_.GetCapabilities(), hxiscReadRegions), hxheFrameUnavailable,
                "The storage cannot read pixels.");
        LONG width = 0;
        LONG height = 0;
        storage_.GetDimensions(width, height, frameCount_);
        Require(width == frames.Width() && height == frames.Height(), hxheSizesDiffer,
                "The frames of the storage are not of the image's size.");
        storage_.DoCommand(hxiscfAddUser, Variant());
    } catch (...) {
        // An image that cannot use the storage must not keep its file open.
        ToHResult([&] { storage_.Close(); });
        throw;
    }
}

StorageSource::~StorageSource()
{
    // Nothing was written, so a failure to close loses nothing.
    ToHResult([&] { storage_.DoCommand(hxiscfReleaseUser, Variant()); });
}

void StorageSource::ReadFrame(int frame, const Plane& target) const
{
    if (frame >= frameCount_)
        return;
    const PixelRect whole = target.Bounds();
    PixelRect region = whole;
    LONG count = 1;
    double scaleX = 1;
    double scaleY = 1;
    LONG width = 0;
    LONG height = 0;
    const bool accepted = storage_.QueryRegion(
        frame, count, region.left, region.top, region.right, region.bottom, /*maxFrames*/ 1,
        whole.left, whole.top, whole.right, whole.bottom, scaleX, scaleY, width, height);
    Require(accepted && count == 1 && width == target.width && height == target.height,
            hxheFrameUnavailable);
    storage_.ReadRegion(target.Row(0), frame, count, region.left, region.top, region.right,
                        region.bottom, scaleX, scaleY);
}

} // namespace hx::host
