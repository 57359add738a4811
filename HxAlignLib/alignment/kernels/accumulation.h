#pragma once

#include "HxAlignLib/alignment/kernels/shift_ranking.h"

#include <cstdint>
#include <vector>

namespace hx::align {

/// The transforms of a sequence: each frame's against the one before it, or against a reference.
struct FrameTransforms {
    std::vector<float> angles;
    std::vector<float> scales;
    std::vector<Shift> shifts;
};

/// Each frame's transform relative to frame `reference` from the transforms of consecutive frames:
/// angles and shifts add up and scales multiply, from the reference on and, negated or inverted,
/// back from it. With -1 the sums start at frame 0 and take it in.
FrameTransforms Accumulate(const FrameTransforms& pairwise, std::int32_t reference);

} // namespace hx::align
