#pragma once

#include "host/operators/binary_grid.h"

namespace hx::host {

/// For each pixel, row by row, the exact distance to the nearest one of the background.
std::vector<float> EuclideanDistances(const BinaryGrid& grid);

} // namespace hx::host
