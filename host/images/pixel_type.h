#pragma once

#include "host/images/pixels/pixel_format.h"
#include "platform/com/com_ptr.h"

#include <optional>

namespace hx::host {

ComPtr<IHxPixelType> MakePixelType(PixelFormat format);

/// What one of the host's pixel type objects describes. Throws for any other object.
PixelFormat FormatOf(IUnknown* pixelType);

/// The value range that a pixel type object was given; nothing for one that was given none, and
/// for any other object.
std::optional<ValueRange> GivenRangeOf(IUnknown* pixelType);

} // namespace hx::host
