#pragma once

// The area of interest of an image or an image set: a collection of regions that limits what an
// operation works on. The region library supplies it, so without that library there is none.

#include "common/values/point_rect.h"
#include "interfaces/HxRegionLib/regions.h"

namespace HXU {

/// Whether the area of the image set, if there is one, counts in place of the image's own.
enum class AoiScope { Image, WholeSet };

/// All pixels of an image or an image set; empty for any other object.
tCHxRect<LONG> GetImageBounds(IUnknown* object);

/// The area of interest of an image or an image set, also while it is reset; null for no object.
/// Throws E_POINTER when the host knows of none.
hx::api::Regions GetImageAoi(IUnknown* object, AoiScope scope = AoiScope::Image);

/// The same, but null where that would throw.
hx::api::Regions FindImageAoi(IUnknown* object, AoiScope scope = AoiScope::Image);

/// The area of interest if it has been set and has any regions; otherwise null.
hx::api::Regions GetActiveAoi(IUnknown* object, AoiScope scope = AoiScope::Image);

/// The part of the image within the bounds of its active area of interest; without one, all of it.
tCHxRect<LONG> GetAoiBounds(IUnknown* object, AoiScope scope = AoiScope::Image);

/// Empty for no features object.
tCHxRect<LONG> GetFeaturesBounds(const hx::api::Features& features);

/// True for no features object.
bool IsFeaturesReset(const hx::api::Features& features);

/// Whether the area leaves out pixels of the rectangle, so that they have to be masked. An empty
/// rectangle stands for the area's own bounds.
bool AoiRestrictsRect(const hx::api::Regions& aoi, const tCHxRect<LONG>& rect);

} // namespace HXU
