#pragma once

#include "HxRegionLib/geometry/scan_list.h"
#include "interfaces/HxRegionLib/bit_mask_3d.types.h"

namespace hx::region {

/// A blob of one frame and a blob of the next that belong to the same object.
struct TagLink {
    static constexpr int32_t kTouchOnly = -1;

    int32_t tag;
    int32_t nextTag;
    /// The pixel positions that they share, or kTouchOnly.
    int32_t overlap;

    bool operator==(const TagLink&) const = default;
};

/// The links between two frames, ordered by tag and then by next tag. The cost follows the runs,
/// not the pairs of blobs.
std::vector<TagLink> LinkTagsByOverlap(const CHxScanList& mask, const CHxScanList& next,
                                       hxRequiredOverlap required);

} // namespace hx::region
