#pragma once

#include "host/images/pixels/plane.h"
#include "host/operators/image_kernels.h"

namespace hx::host {

/// Replaces each sample by the one of rank floor(n / 2), counted from 0, of the n = size x size
/// samples of the window around it: for an even n the upper of the two in the middle. Beyond the
/// edges the samples reflect. NaN counts as greater than any number.
void MedianFilter(const Grid<double>& samples, int size);

/// MedianFilter() `passes` times of one channel of the pixels, straight in floats, for the small
/// windows that do not rank: a size of 3 or 5, and samples of 8 or 16 bits or floats that are all
/// numbers. False for others, with the pixels left as they were.
bool MedianOfPixels(const Plane& pixels, int channel, int passes, int size);

} // namespace hx::host
