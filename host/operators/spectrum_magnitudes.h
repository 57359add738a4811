#pragma once

#include <cmath>

namespace hx::host {

/// |re + i im| in double, so that the squares neither overflow nor lose the smaller part.
inline float Magnitude(float re, float im)
{
    return float(std::sqrt(double(re) * re + double(im) * im));
}

/// Magnitude() of `count` coefficients whose parts lie apart.
void Magnitudes(const float* re, const float* im, float* magnitudes, int count);

} // namespace hx::host
