#pragma once

#include "HxAlignLib/tiling/composition/tiling_state.h"

namespace hx::tiling {

/// The out-of-memory code of the library, for a tile that could not be copied or placed.
inline constexpr HRESULT kNoTileMemory = HRESULT(0xFFFFFF81);

/// One new image of every tile at its offset, over the background colour, the seams stitched by
/// the engine's blending method. Null when the summary has no tiling or the host makes no image.
/// Throws kNoTileMemory, or the cancel code when the user stops it.
api::Image BuildTiledImage(TileEngine& engine, const TilingSummary& summary,
                           const VARIANT& background, LONG flags);

} // namespace hx::tiling
