#pragma once

#include "host/images/host_image.h"
#include "interfaces/host/frame.h"

namespace hx::host {

// These objects keep their image alive and hold no state of their own, so that an image of many
// frames pays only for those that something is known about.

ComPtr<IHxFrame> MakeFrame(HostImage& image, int index);
ComPtr<IHxFrames> MakeFrameList(HostImage& image, std::vector<int> indices);

} // namespace hx::host
