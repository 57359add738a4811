#pragma once

#include "interfaces/host/image.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/set_location.h"
#include "interfaces/host/set_region.h"

#include <vector>

namespace hx::test {

using SetCoordinates = std::vector<std::pair<hxSetDimension, LONG>>;

api::ImageSetLocations SetLocation(const SetCoordinates& indices);
api::ImageSetExtents SetExtents(const SetCoordinates& lengths);

/// A set with a channel for each image, whose frames are the Z positions.
api::ImageSet MakeImageSet(const std::vector<api::Image>& channels);

} // namespace hx::test
