#pragma once

#include "HxAlignLib/tiling/engine/tile_engine.h"
#include "interfaces/host/image_set.h"

namespace hx::tiling {

/// A new image set of the engine's host, named for the source, whose scan positions are the host's
/// frame objects of the tiles in the source's order.
api::ImageSet MakeImageSetFromTiles(TileEngine& engine);

} // namespace hx::tiling
