#pragma once

#include "host/images/host_image.h"

namespace hx::host {

/// The display range of one channel, or of all for a negative one.
ComPtr<IHxDisplayRange> MakeDisplayRange(HostImage& image, int channel);
ComPtr<IHxDisplayChannels> MakeDisplayChannels(HostImage& image);

} // namespace hx::host
