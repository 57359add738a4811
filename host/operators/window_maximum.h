#pragma once

#include "host/operators/image_kernels.h"

namespace hx::host {

/// The greatest sample of the width x height window around each, with the offsets -floor(k/2)
/// to k - 1 - floor(k/2), where beyond the edges samples reflect, and NaN above every number,
/// into `maxima`, which has the size of `samples` and other memory. In a few comparisons for each
/// sample whatever the size of the window (van Herk and Gil-Werman's way). T is any sample type of
/// an image.
template <class T>
void WindowMaximum(Grid<const T> samples, Grid<T> maxima, int width, int height);

} // namespace hx::host
