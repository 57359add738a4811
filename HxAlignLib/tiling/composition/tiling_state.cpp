/*
 * Measures a tiling: the extent that its tiles reach and the flags for their regularity. Offsets
 * and order run in parallel, so entry k of one places the frame that entry k of the other names.
 * One pass grows the extent and clears flags; the grid count is checked last.
 */
#include "HxAlignLib/tiling/composition/tiling_state.h"

#include "interfaces/host/frame.h"

#include <limits>

namespace hx::tiling {

TilingSummary SummariseTiling(TileEngine& engine)
{
    TilingSummary summary;
    const LONG tiles = engine.FrameCount();
    if (tiles == 0)
        return summary;
    if (!engine.CheckLayout())
        engine.MakeDefaultLayout();
    summary.order = engine.GridOrder();
    summary.offsets = engine.Offsets();
    bool sameSize = true;
    bool perfect = true;
    std::int32_t width0 = 0;
    std::int32_t height0 = 0;
    for (std::size_t k = 0; k < summary.offsets.size(); ++k) {
        const api::Frame frame = engine.GetSourceFrameObject(summary.order[k]);
        if (!frame) {
            // An absent frame adds nothing to the extent. When it is the first, width0 stays 0,
            // and the cleared sameSize keeps later tiles from the modulo by it.
            sameSize = perfect = false;
            continue;
        }
        const api::Image image = frame.Image();
        Require(bool(image), E_POINTER);
        const std::int32_t w = image.Width();
        const std::int32_t h = image.Height();
        const Point at = summary.offsets[k];
        if (k == 0) {
            width0 = w;
            height0 = h;
        } else if (sameSize && w == width0 && h == height0) {
            perfect = perfect && at.x % width0 == 0 && at.y % height0 == 0;
        } else {
            sameSize = perfect = false;
        }
        // Offsets that a caller gives may lie beyond any image that 32 bits can size.
        const std::int64_t right = std::int64_t{at.x} + w;
        const std::int64_t bottom = std::int64_t{at.y} + h;
        Require(right <= std::numeric_limits<std::int32_t>::max() &&
                    bottom <= std::numeric_limits<std::int32_t>::max(),
                E_INVALIDARG);
        summary.width = std::max(summary.width, std::int32_t(right));
        summary.height = std::max(summary.height, std::int32_t(bottom));
    }
    // Six tiles of 100 x 80 that reach 300 x 160 give 3 * 2 = 6 and pass. The tests for sizes
    // above 0 come first to guard the divisions.
    perfect = perfect && width0 > 0 && height0 > 0 &&
              std::int64_t{summary.width / width0} * (summary.height / height0) == tiles;
    summary.state =
        kHaveTilingInfo | (sameSize ? kSameSizeTiles : 0) | (perfect ? kPerfectTiling : 0);
    return summary;
}

} // namespace hx::tiling
