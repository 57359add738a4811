/*
 * Turns any bit mask into a scan list, taking the list straight from a PlanarBitMask and
 * rebuilding it from segments for other implementations.
 */
#include "HxRegionLib/features/bit_mask_access.h"

#include "HxRegionLib/segmentation/planar_bit_mask.h"
#include "common/values/arrays.h"
#include "interfaces/HxRecordLib/records.h"

namespace hx::region {

CHxScanList ScanListOfMask(const api::BitMask& mask)
{
    if (const auto own = ImplementationOf<PlanarBitMask>(mask.Get()))
        return own->List();

    // The counts divide the flat list of runs among the lines: counts {2, 1} need three runs, the
    // first two on the top line.
    const std::vector<LONG> counts = HXU::ToVector<LONG>(mask.SegmentCountsByLine());
    std::vector<Run> runs;
    for (const LONGRANGE& segment : HXU::ToVector<LONGRANGE>(mask.AllSegments()))
        runs.push_back({segment.low, segment.high});
    const LONG top = HXU::ToRecord<CHxPoint>(mask.BoundsRect()).y;
    return CHxScanList::FromSegments(counts, runs, top, false);
}

} // namespace hx::region
