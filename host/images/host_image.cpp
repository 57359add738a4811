/*
 * Finds the host's image behind an object or a tree item, releases the spare frame objects, and
 * announces written pixels.
 */
#include "host/images/host_image.h"

#include "host/images/frames.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/image_classes.h"

namespace hx::host {

HostImage::HostImage(FrameStore frames) : Implements(CLSID_HxImage), model_(std::move(frames)) {}

HostImage::SpareFrameObjects::~SpareFrameObjects()
{
    if (IHxFrame* const spare = frame.exchange(nullptr))
        spare->Release();
    if (IHxAttributes* const spare = attributes.exchange(nullptr))
        spare->Release();
}

ComPtr<HostImage> HostImage::Of(IUnknown* object)
{
    ComPtr<HostImage> image = ImplementationOf<HostImage>(object);
    Require(image, hxheImageRequired);
    return image;
}

ComPtr<HostImage> HostImage::Nearest(api::ObjMgrItem item)
{
    // The item itself is tried first, then its parents up to the root.
    for (; item; item = item.Parent()) {
        if (ComPtr<HostImage> image = ImplementationOf<HostImage>(item.Target().Raw()))
            return image;
    }
    return nullptr;
}

void HostImage::AnnouncePixels(std::span<const int> frames)
{
    modified_ = true;
    // Frame objects are made only when an item is there to pass them on, but the image counts as
    // modified either way, and the current frame is announced once however many frames changed.
    if (const api::ObjMgrItem item = HostItem(); item && IsNotifyEnabled()) {
        for (const int frame : frames)
            item.Notify(hxoeFrameChanged, MakeFrame(*this, frame));
    }
    FireObjectNotify(kIdCurrentFrame);
}

} // namespace hx::host
