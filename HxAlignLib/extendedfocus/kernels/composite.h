#pragma once

#include "HxAlignLib/alignment/kernels/plane.h"

#include <cstdint>

namespace hx::align::focus {

/// The frame that a topography value names: the value brought to the nearest whole number, halves
/// upward; -1 for a value that names no frame number.
std::int32_t ChosenFrame(float topography);

/// Copies into the composite the pixels of frame k that the topography chooses. Both byte planes
/// count one pixel as `SamplesPerPixel` bytes, the bytes per pixel of the frames' type.
void CopyChosenPixels(const ConstFloatPlane& topography, const Plane<const std::uint8_t>& frame,
                      std::int32_t k, const Plane<std::uint8_t>& composite);

} // namespace hx::align::focus
