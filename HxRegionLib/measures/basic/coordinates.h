#pragma once

#include "HxRegionLib/geometry/primitives.h"

namespace hx::region {

/// What a measurement reports of a position.
enum class Coordinates { X, Y, Both };

/// The three measurements of a position are numbered in that order, from `idOfX` on.
constexpr Coordinates CoordinatesOf(int32_t id, int32_t idOfX)
{
    return static_cast<Coordinates>(id - idOfX);
}

/// `values` has room for one number for each point, or with Both for two.
void StoreCoordinates(PointSpan points, Coordinates which, std::span<double> values);

} // namespace hx::region
