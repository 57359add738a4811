#pragma once

#include "platform/base/types.h"

#include <cmath>
#include <span>

namespace hx::host {

/// The numbers that take a pixel position to a calibrated one.
struct SpatialMap {
    /// pi / 180 to the 15 places that the measurements use: one step off the nearest double.
    static constexpr double kRadiansPerDegree = 0.0174532925199433;

    double scaleX = 1;
    double scaleY = 1;
    LONG originX = 0;
    LONG originY = 0;
    double degrees = 0;

    /// Converts x and y in turn, in place.
    template <class Real>
    void Convert(std::span<Real> coordinates) const
    {
        // Rows count downwards, so a counter-clockwise angle on the screen is a negative one here.
        // The measurements turn by this very number, and the two must agree to the last bit.
        const double radians = degrees * -kRadiansPerDegree;
        const double cosine = std::cos(radians);
        const double sine = std::sin(radians);
        for (std::size_t i = 0; i + 1 < coordinates.size(); i += 2) {
            const double x = double(coordinates[i]) - originX;
            const double y = double(coordinates[i + 1]) - originY;
            coordinates[i] = static_cast<Real>(scaleX * (x * cosine + y * sine));
            coordinates[i + 1] = static_cast<Real>(scaleY * (y * cosine - x * sine));
        }
    }
};

} // namespace hx::host
