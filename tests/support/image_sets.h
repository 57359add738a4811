#pragma once

#include "interfaces/host/image.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/set_location.h"
#include "interfaces/host/set_region.h"

#include <filesystem>
#include <vector>

namespace hx::test {

using SetCoordinates = std::vector<std::pair<hxSetDimension, LONG>>;

api::ImageSetLocations SetLocation(const SetCoordinates& indices);
api::ImageSetExtents SetExtents(const SetCoordinates& lengths);

/// A set with a channel for each image, whose frames are the Z positions.
api::ImageSet MakeImageSet(const std::vector<api::Image>& channels);

/// What the plug-in's CanOpen of the path returns; `result` is its answer.
HRESULT CanOpenFailure(const api::ImageSetFile& plugin, const std::filesystem::path& path,
                       bool& result);

} // namespace hx::test
