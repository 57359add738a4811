#pragma once

#include "host/images/pixels/plane.h"

namespace hx::host {

/// The Laplacian of the 3 x 3 cross in place, as Laplacian() of the samples in doubles gives it,
/// for one channel of floats that hold whole numbers small enough for every sum of five of them to
/// be exact in floats, and no negative zero. False, with the samples untouched, for any other
/// plane.
bool WholeNumberLaplacian(const Plane& pixels);

} // namespace hx::host
