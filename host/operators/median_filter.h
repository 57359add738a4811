#pragma once

#include "host/operators/image_kernels.h"

namespace hx::host {

/// Replaces each sample by the one of rank floor(n / 2), counted from 0, of the n = size x size
/// samples of the window around it: for an even n the upper of the two in the middle. Beyond the
/// edges the samples reflect. NaN counts as greater than any number.
void MedianFilter(const Grid<double>& samples, int size);

} // namespace hx::host
