#pragma once

#include "HxAlignLib/alignment/kernels/plane.h"

#include <cstdint>

namespace hx::align {

// A window of W x H is kept as its top-left quarter, W/2 x H/2: pixel (i, j) weighs the four pixels
// (i, j), (W-1-i, j), (i, H-1-j) and (W-1-i, H-1-j) of the full window.

/// 1 inside the disc of radius inner * W/2 about the centre, falling linearly to 0 at outer * W/2.
/// W and H are even and equal.
FloatImage RadialWindowQuarter(int size, float inner, float outer);

/// 1 further in than a band of (1 - inner) * n/2 pixels along each edge, falling linearly to 0 at
/// (1 - outer) * n/2 pixels. W and H are even.
FloatImage RectangularWindowQuarter(int width, int height, float inner, float outer);

/// Copies `source`, one sample a pixel, into `target` of its size as floats, and returns their sum
/// as single precision gives it when the samples are added one by one, row by row.
template <class Sample>
float CopyAsFloats(const Plane<const Sample>& source, const FloatPlane& target);

extern template float CopyAsFloats(const Plane<const std::uint8_t>&, const FloatPlane&);
extern template float CopyAsFloats(const Plane<const std::uint16_t>&, const FloatPlane&);
extern template float CopyAsFloats(const Plane<const float>&, const FloatPlane&);

/// Blends each pixel toward `value` by its window weight: v * m + (1 - m) * value. False when the
/// window is not a quarter of the plane, which is then left as it was.
bool ApplyWindow(const FloatPlane& plane, const FloatImage& quarter, float value);

/// Replaces the centre pixel (W/2, H/2) of a centred magnitude spectrum by the mean of its eight
/// neighbours, so that the zero frequency does not outweigh every peak.
void SuppressCentre(const FloatPlane& spectrum);

} // namespace hx::align
