/*
 * Turns frame-to-frame transforms into transforms against one reference by two running sums, one
 * walking forward from the reference and one backward, which leave the reference's own entry at
 * the identity it was filled with.
 */
#include "HxAlignLib/alignment/kernels/accumulation.h"

#include <algorithm>

namespace hx::align {

FrameTransforms Accumulate(const FrameTransforms& pairwise, std::int32_t reference)
{
    const auto n = std::int32_t(pairwise.angles.size());
    FrameTransforms out{std::vector<float>(std::size_t(n), 0.0f),
                        std::vector<float>(std::size_t(n), 1.0f),
                        std::vector<Shift>(std::size_t(n))};
    // A reference past the end becomes the last frame; with no frames this is at most -1 and
    // neither loop runs.
    const std::int32_t r = std::min(reference, n - 1);
    float angle = 0.0f;
    float scale = 1.0f;
    Shift shift;
    for (std::int32_t i = std::max(r + 1, 0); i < n; ++i) {
        const auto k = std::size_t(i);
        angle += pairwise.angles[k];
        scale *= pairwise.scales[k];
        shift = {shift.x + pairwise.shifts[k].x, shift.y + pairwise.shifts[k].y};
        out.angles[k] = angle;
        out.scales[k] = scale;
        out.shifts[k] = shift;
    }
    angle = 0.0f;
    scale = 1.0f;
    shift = {};
    for (std::int32_t i = r - 1; i >= 0; --i) {
        // Entry i + 1 links frames i and i + 1: with r = 2, frame 0 gets -angles[2] - angles[1].
        const auto next = std::size_t(i + 1);
        angle -= pairwise.angles[next];
        scale /= pairwise.scales[next];
        shift = {shift.x - pairwise.shifts[next].x, shift.y - pairwise.shifts[next].y};
        out.angles[std::size_t(i)] = angle;
        out.scales[std::size_t(i)] = scale;
        out.shifts[std::size_t(i)] = shift;
    }
    return out;
}

} // namespace hx::align
