#pragma once

#include "HxRegionLib/geometry/primitives.h"

namespace hx::region {

/// The openings of the dividers, in pixels: from `min` up to but not including `max`. Unless
/// 0 < min < max, they follow from the length of the chain.
struct StrideRange {
    int32_t min = 0;
    int32_t max = 0;

    bool operator==(const StrideRange&) const = default;
};

inline constexpr int32_t kLeastStrideMax = 10;

/// Walks dividers round the boundary pixels, and gives 1 less the slope of the logarithm of the
/// length over that of the stride. A chain too short to tell has the dimension 1.
double FractalDimension(PixelSpan chain, StrideRange strides);

} // namespace hx::region
