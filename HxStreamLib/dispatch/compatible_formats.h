#pragma once

#include "HxStreamLib/dispatch/format_directory.h"
#include "platform/automation/variant.h"

namespace hx::stream {

/// Those of EnumerateFormatKeys whose attributes deny nothing that the image needs. Throws
/// E_INVALIDARG for anything but an image of a kind that the attributes can describe, and E_POINTER
/// for a pixel type, which does not tell enough.
TextList FindCompatibleFormatKeys(hxfmFileMode mode, const VARIANT& image);

} // namespace hx::stream
