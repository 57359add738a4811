#pragma once

#include "host/operators/image_kernels.h"

namespace hx::host {

/// The median of windows of any size, as MedianFilter() defines it, from the ranks of the samples
/// among those near them: a window slides over each tile of the image, counting the ranks that it
/// holds. A window larger than the image counts each of its samples as often as it reaches them.
void MedianOfRanks(const Grid<double>& samples, int size);

} // namespace hx::host
