#pragma once

#include "HxAlignLib/alignment/kernels/plane.h"

#include <cstdint>
#include <span>

namespace hx::align::focus {

/// The frame that a topography value names: the value brought to the nearest whole number, halves
/// upward; -1 for a value that names no frame number.
std::int32_t ChosenFrame(float topography);

/// Copies into each pixel of the composite that pixel of the frame that the topography chooses;
/// a pixel whose value names none of the frames keeps what it holds. All byte planes count one
/// pixel as `SamplesPerPixel` bytes, the bytes per pixel of the frames' type.
void CopyChosenPixels(const ConstFloatPlane& topography,
                      std::span<const Plane<const std::uint8_t>> frames,
                      const Plane<std::uint8_t>& composite);

} // namespace hx::align::focus
