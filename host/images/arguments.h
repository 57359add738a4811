#pragma once

// Values of the image side as they travel in VARIANTs.

#include "host/images/pixels/pixel_format.h"
#include "platform/automation/variant.h"

namespace hx::host {

/// The format that a type argument stands for: a code, a pixel type or an image.
PixelFormat FormatFrom(const VARIANT& type);
PixelFormat FormatFrom(const VARIANT& type, const PixelFormat& whenMissing);

/// The first two numbers of an array.
ValueRange RangeFrom(const VARIANT& pair);

} // namespace hx::host
