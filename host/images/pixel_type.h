#pragma once

#include "host/images/pixels/pixel_format.h"
#include "platform/com/com_ptr.h"

namespace hx::host {

ComPtr<IHxPixelType> MakePixelType(PixelFormat format);

/// What one of the host's pixel type objects describes. Throws for any other object.
PixelFormat FormatOf(IUnknown* pixelType);

} // namespace hx::host
