#pragma once

#include "host/sets/set_layout.h"
#include "interfaces/host/set_location.h"

namespace hx::host {

/// It has a coordinate for every dimension.
ComPtr<IHxImageSetLocations> MakeLocation(const SetVector& indices);

/// The origin for null.
SetVector IndicesOf(const api::ImageSetLocations& location);

/// One plane for null.
SetVector LengthsOf(const api::ImageSetExtents& extents);

/// The block of the extents that starts at the locations, in the order in which the extents were
/// given.
SetBlock BlockOf(const api::ImageSetExtents& extents, const api::ImageSetLocations& locations);

} // namespace hx::host
