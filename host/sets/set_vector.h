#pragma once

#include "interfaces/host/set_location.types.h"

#include <array>

namespace hx::host {

inline constexpr int kSetDimensionCount = hxsdUser2 + 1;

/// An index or a length for each hxSetDimension.
using SetVector = std::array<LONG, kSetDimensionCount>;

inline constexpr SetVector kOnePlane{1, 1, 1, 1, 1, 1, 1};

} // namespace hx::host
