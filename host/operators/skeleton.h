#pragma once

// The skeleton of objects whose pixels are joined across corners.

#include "host/operators/binary_grid.h"

namespace hx::host {

/// Peels the objects from the four sides in turn, until only the ends of lines and the pixels that
/// hold them together are left.
void Thin(BinaryGrid& grid);

struct SkeletonPath {
    std::vector<BinaryGrid::Cell> cells;
    double length = 0;
};

/// The lines from each end or fork to the next, and then the loops that have neither.
std::vector<SkeletonPath> TracePaths(const BinaryGrid& skeleton);

/// Removes the paths between a fork and a free end that are shorter than `length`.
void Prune(BinaryGrid& skeleton, double length);

} // namespace hx::host
