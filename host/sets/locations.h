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

} // namespace hx::host
