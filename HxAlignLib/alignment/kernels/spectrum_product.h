#pragma once

#include "HxAlignLib/alignment/kernels/plane.h"

namespace hx::align {

/// F times the conjugate of G, coefficient by coefficient, into F, each worked out in doubles: for
/// the full correlation the product, for the phase correlation F turned back by the phase of G, its
/// magnitude kept. Where G is 0 its phase is taken as 0; where the result is NaN, 0 is stored,
/// since the inverse cannot take it. Both planes hold complex numbers as pairs of floats.
void MultiplyConjugate(const FloatPlane& f, const ConstFloatPlane& g, bool full);

} // namespace hx::align
