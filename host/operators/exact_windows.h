#pragma once

// Window filters of one channel of floats, worked in place from the samples themselves where that
// gives, bit for bit, what filtering them in doubles gives: no copy in doubles and no stores back.

#include "host/images/pixels/plane.h"

namespace hx::host {

/// The variance of the width x height window around each sample, as WindowVariance() of the
/// samples in doubles gives it, for one channel of floats that hold whole numbers small enough
/// for every sum of them and of their squares to be exact, in whatever order it is taken. False,
/// with the samples untouched, for any other plane.
bool WholeNumberVariance(const Plane& pixels, int width, int height);

/// The variance of the width x height window around each sample of one channel of 32-bit
/// integers, worked out exactly in integers and rounded once: in doubles the squares of such
/// samples lose their last digits, and a window of equal samples far above 0 had a variance of
/// thousands. False, with the samples untouched, for any other plane.
bool WideIntegerVariance(const Plane& pixels, int channel, int width, int height);

/// `passes` times the greatest sample of the cross around each, as CrossMaximum() of the samples
/// in doubles gives it, for one channel of floats without NaNs and negative zeros, of which any
/// two that compare equal are the same. False, with the samples untouched, for any other plane.
bool OrderedCrossMaximum(const Plane& pixels, int passes);

} // namespace hx::host
