#pragma once

#include "host/images/pixels/plane.h"

#include <optional>

namespace hx::host {

/// One channel at a position, interpolated bilinearly. Pixel centres lie at whole numbers, and the
/// outer half of a border pixel has that pixel's value. Nothing for a position on no pixel.
std::optional<double> Interpolate(const Plane& plane, int channel, double x, double y);

} // namespace hx::host
