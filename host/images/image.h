#pragma once

#include "host/images/host_image.h"

namespace hx::host {

class ImageList;

/// An image that has no item yet; see ImageList::AddImage.
ComPtr<HostImage> MakeImage(ImageList& list, FrameStore frames, LONG creationFlags);

} // namespace hx::host
