#pragma once

#include "host/images/host_image.h"
#include "host/images/pixel_view.h"
#include "interfaces/host/image_data.h"

namespace hx::host {

ComPtr<IHxImageData> MakeImageData(HostImage& image, ViewRequest request,
                                   hxDataScaleStatus status = hxdsAsRequested);

} // namespace hx::host
