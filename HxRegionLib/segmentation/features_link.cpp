/*
 * Exchanges pixels with a collection of features by way of a temporary bit mask object.
 */
#include "HxRegionLib/segmentation/features_link.h"

#include "HxRegionLib/segmentation/bit_mask.h"

namespace hx::region {

CHxScanList MaskOfFeatures(const api::Features& features)
{
    const Variant mask = features.CreateFeatureMask(hxfmfReturnHxBitMask, hxfsAll);
    // Returns a copy, so the list does not depend on the local mask.
    return ScanListOf(api::BitMask::Query(mask).Raw());
}

void StoreInFeatures(const api::Features& features, CHxScanList list, DISPID)
{
    features.SetFromMask(CreateBitMask(features.Get(), std::move(list)));
}

} // namespace hx::region
