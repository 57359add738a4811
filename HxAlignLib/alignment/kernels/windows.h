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

/// The sum of the samples, one a pixel, as single precision gives it when they are added one by
/// one, row by row. With `copy`, a plane of their size, they are written there as floats in the
/// same pass.
template <class Sample>
float SumOneByOne(const Plane<const Sample>& samples, const FloatPlane* copy = nullptr);

/// The sum of the samples, one a pixel, as double precision gives it when they are added one by
/// one, row by row: exactly, for integers whose sum a double holds.
template <class Sample>
double SumInDouble(const Plane<const Sample>& samples);

/// Blends each pixel of `source`, one sample a pixel, toward `value` by its window weight into
/// `target` of its size, which may be the same rows: v * m + (1 - m) * value. False when the window
/// is not a quarter of the plane, which is then left as it was.
template <class Sample>
bool ApplyWindow(const Plane<const Sample>& source, const FloatPlane& target,
                 const FloatImage& quarter, float value);

/// The same in place.
bool ApplyWindow(const FloatPlane& plane, const FloatImage& quarter, float value);

extern template float SumOneByOne(const Plane<const std::uint8_t>&, const FloatPlane*);
extern template float SumOneByOne(const Plane<const std::uint16_t>&, const FloatPlane*);
extern template float SumOneByOne(const Plane<const float>&, const FloatPlane*);
extern template double SumInDouble(const Plane<const std::uint8_t>&);
extern template double SumInDouble(const Plane<const std::uint16_t>&);
extern template double SumInDouble(const Plane<const float>&);
extern template bool ApplyWindow(const Plane<const std::uint8_t>&, const FloatPlane&,
                                 const FloatImage&, float);
extern template bool ApplyWindow(const Plane<const std::uint16_t>&, const FloatPlane&,
                                 const FloatImage&, float);
extern template bool ApplyWindow(const Plane<const float>&, const FloatPlane&, const FloatImage&,
                                 float);

/// Replaces the centre pixel (W/2, H/2) of a centred magnitude spectrum by the mean of its eight
/// neighbours, so that the zero frequency does not outweigh every peak.
void SuppressCentre(const FloatPlane& spectrum);

} // namespace hx::align
