#pragma once

#include "host/operators/image_kernels.h"

namespace hx::host {

/// The greatest sample of the width x height window around each, with the offsets -floor(k/2)
/// to k - 1 - floor(k/2), where beyond the edges samples reflect. In a few comparisons for each
/// sample whatever the size of the window (van Herk and Gil-Werman's way).
void WindowMaximum(const Grid<double>& samples, int width, int height);

} // namespace hx::host
