#pragma once

// Features as masks for images.

#include "HxRegionLib/features/features_impl.h"
#include "interfaces/host/image_data.h"

namespace hx::region {

/// An image or a bit mask of the selected features. It covers `bounds` or, when those are missing,
/// what the flags say: by default the image.
Variant MakeFeatureMask(const CHxFeaturesImpl& core, hxFeatureMaskFlags flags,
                        const VARIANT& selector, const VARIANT& bounds, const VARIANT& image);

/// A view of the image within the features' bounds. Regions that do not fill those are its mask.
api::ImageData OpenMaskedImageData(const CHxFeaturesImpl& core, const VARIANT& type, LONG channel,
                                   LONG frame, const VARIANT& image);

} // namespace hx::region
