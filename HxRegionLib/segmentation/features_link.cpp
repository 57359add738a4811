#include "HxRegionLib/segmentation/features_link.h"

#include "HxRegionLib/segmentation/bit_mask.h"

namespace hx::region {

void StoreInFeatures(const api::Features& features, CHxScanList list, DISPID)
{
    features.SetFromMask(CreateBitMask(features.Get(), std::move(list)));
}

} // namespace hx::region
