#pragma once

// What segmentation needs of the collections of features beyond their public interfaces.

#include "HxRegionLib/geometry/scan_list.h"
#include "interfaces/HxRegionLib/features.h"

namespace hx::region {

/// The pixels that the features stand for as an area of interest.
CHxScanList MaskOfFeatures(const api::Features& features);

/// Replaces the features by those of the list, and announces that as the work of `member`.
void StoreInFeatures(const api::Features& features, CHxScanList list, DISPID member);

} // namespace hx::region
