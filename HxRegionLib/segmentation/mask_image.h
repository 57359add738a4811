#pragma once

// Scan lists as images of the host.

#include "HxRegionLib/features/messages.h"
#include "HxRegionLib/geometry/mask_bits.h"
#include "interfaces/HxRegionLib/feature_types.h"
#include "interfaces/host/image.h"
#include "interfaces/host/images.h"

namespace hx::region {

hxPixelTypeCode PixelTypeOf(MaskKind kind);

/// A black image for the pixels of `rect`, made by the host that `owner` belongs to.
api::Image NewMaskImage(IUnknown* owner, std::u16string_view name, const CHxRect& rect, LONG frames,
                        MaskKind kind, LONG creationFlags);

/// FillMaskRow for every row of a view that stands for `rect`.
void FillMaskImage(const CHxScanList& list, const api::ImageData& view, const CHxRect& rect,
                   MaskKind kind, std::span<const uint16_t> values);

/// A new image of the pixels in `rect`. The flags say whether it is labelled, listed and shown.
api::Image CreateMaskImageFromScanList(const CHxScanList& list, const CHxRect& rect,
                                       hxFeatureMaskFlags flags, IUnknown* owner);

} // namespace hx::region
