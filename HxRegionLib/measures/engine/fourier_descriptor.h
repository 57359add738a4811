#pragma once

// An outline as the Fourier coefficients of points along it, each taken as x + iy.

#include "HxRegionLib/geometry/primitives.h"
#include "interfaces/HxRegionLib/measure_classes.types.h"

#include <complex>

namespace hx::region {

using Complex = std::complex<double>;

/// `count` points at equal distances along the outline, counter-clockwise on the screen; none when
/// it has no length.
std::vector<Complex> SampleOutline(PointSpan outline, int32_t count, Scale pixelSize);

/// Makes the coefficients independent of what the flags name.
void NormalizeDescriptor(std::span<Complex> coefficients, hxfdNormalizeFlags flags);

/// One number for each coefficient, or two. An unknown type leaves them as they are.
void WriteDescriptor(std::span<const Complex> coefficients, hxfdOutputType type,
                     std::span<double> numbers);

} // namespace hx::region
