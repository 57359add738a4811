#pragma once

#include "HxRegionLib/geometry/scan_list.h"
#include "interfaces/HxRegionLib/bit_mask.h"

namespace hx::region {

/// A copy of the pixels of any bit mask. A foreign one is read through its segments, which must be
/// as CHxScanList::FromSegments wants them; its connectivity is not asked for.
CHxScanList ScanListOfMask(const api::BitMask& mask);

} // namespace hx::region
