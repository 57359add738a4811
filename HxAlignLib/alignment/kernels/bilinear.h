#pragma once

#include "HxAlignLib/alignment/kernels/plane.h"
#include "HxAlignLib/alignment/kernels/shift_ranking.h"

#include <cstdint>

namespace hx::align {

/// How a frame is moved: its content is shifted, turned by `angle` (radians) about the frame centre
/// and magnified by `scale`.
struct Placement {
    float angle = 0.0f;
    float scale = 1.0f;
    Shift shift;
    /// What the source reads as beyond its edges.
    double outside = 0.0;
};

/// Fills `target` (of the source's size and samples per pixel) by bilinear interpolation: the
/// destination pixel p takes the source at c + (1/scale) R(angle) (p - shift - c), c the centre.
/// Neighbours outside the source read as `outside`, 0 unless given, so the edges blend toward it.
/// Integer samples are truncated, floats rounded. A target of floats may take bytes or 16-bit
/// samples: it holds the numbers that a target of the source's type would.
template <class Sample, class Out = Sample>
void ResampleBilinear(const Plane<const Sample>& source, const Plane<Out>& target,
                      const Placement& placement);

extern template void ResampleBilinear(const Plane<const std::uint8_t>&, const Plane<std::uint8_t>&,
                                      const Placement&);
extern template void ResampleBilinear(const Plane<const std::uint16_t>&,
                                      const Plane<std::uint16_t>&, const Placement&);
extern template void ResampleBilinear(const Plane<const std::uint32_t>&,
                                      const Plane<std::uint32_t>&, const Placement&);
extern template void ResampleBilinear(const Plane<const float>&, const Plane<float>&,
                                      const Placement&);
extern template void ResampleBilinear(const Plane<const double>&, const Plane<double>&,
                                      const Placement&);
extern template void ResampleBilinear(const Plane<const std::uint8_t>&, const Plane<float>&,
                                      const Placement&);
extern template void ResampleBilinear(const Plane<const std::uint16_t>&, const Plane<float>&,
                                      const Placement&);

} // namespace hx::align
