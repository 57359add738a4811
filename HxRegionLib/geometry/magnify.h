#pragma once

#include "HxRegionLib/geometry/scan_list.h"

namespace hx::region {

/// Brings a list that was made from a reduced image back to full size, without the features flagged
/// in `drop`. Rows between two source rows are interpolated, so that outlines come out smooth and
/// not in blocks. A factor below 1 is E_INVALIDARG.
CHxScanList MagnifyScanList(const CHxScanList& source, Scale factors,
                            const FeatureFlags& drop = {});

} // namespace hx::region
