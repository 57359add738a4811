#pragma once

// Packed bitmaps as clients and saved lists have them: two-dimensional arrays of bytes.

#include "HxRegionLib/geometry/mask_bits.h"
#include "platform/automation/variant.h"

namespace hx::region {

Variant BitmapToArray(const PackedBitmap& bitmap);

/// The very first bit lies at `origin`. A value of another rank is hxheWrongDimensions, and one
/// with other elements hxheWrongType.
CHxScanList ScanListFromBitmapArray(const VARIANT& array, CHxPoint origin, bool connect8);

} // namespace hx::region
