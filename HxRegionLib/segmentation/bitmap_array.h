#pragma once

// Packed bitmaps as clients and saved lists have them: two-dimensional arrays of bytes.

#include "HxRegionLib/geometry/mask_bits.h"
#include "platform/automation/variant.h"

namespace hx::region {

Variant BitmapToArray(const PackedBitmap& bitmap);

/// The very first bit lies at `origin`. Any other kind of value is hxheWrongDimensions.
CHxScanList ScanListFromBitmapArray(const VARIANT& array, CHxPoint origin, bool connect8);

} // namespace hx::region
