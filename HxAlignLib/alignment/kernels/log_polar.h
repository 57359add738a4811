#pragma once

#include "HxAlignLib/alignment/kernels/plane.h"

namespace hx::align {

/// The base of the radius rows of a log-polar grid of `scales` rows: scales^(1/scales).
double LogPolarBase(int scales);

/// Samples a centred magnitude spectrum on `angles` columns over the half turn and `scales` rows of
/// radius (W/2 / scales)(b^i - 1), weighting each sample by its radius. A turn of the input by one
/// angle step moves the content one column on, a magnification by b one row.
FloatImage LogPolarTransform(const ConstFloatPlane& spectrum, int angles, int scales);

} // namespace hx::align
