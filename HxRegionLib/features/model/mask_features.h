#pragma once

#include "HxRegionLib/features/model/features_data.h"

namespace hx::region {

/// Throws E_INVALIDARG unless the method makes features of that family.
void CheckSetFromMaskMethod(hxFeaturesType family, hxSetFromMaskMethod method);

/// Replaces the features by one region, line or point for each connected part of the list. A part
/// of a single pixel gives no line. By default a line is the longest chord, and a point the pixel
/// of the centroid.
void SetFromScanList(CHxFeaturesData& data, CHxScanList list, hxSetFromMaskMethod method);

} // namespace hx::region
