#pragma once

#include "HxRegionLib/geometry/primitives.h"

namespace hx::region {

inline constexpr double kDegreesPerRadian = 57.2957795130823;

/// Several measurements are defined with this value of pi, and published results depend on it.
inline constexpr double kShortPi = 3.1415927;

/// The numbers of a spatial calibration. By default there is none, and the unit is the pixel.
class PixelCalibration {
public:
    PixelCalibration() = default;
    /// A negative scale reverses its axis. `degrees` is the direction of the x axis.
    PixelCalibration(Scale signedScale, CHxPointD origin, double degrees);

    bool operator==(const PixelCalibration&) const = default;

    /// The width and the height of a pixel, which are never negative.
    Scale Size() const { return {std::abs(scale_.x), std::abs(scale_.y)}; }
    double PixelArea() const { return Size().x * Size().y; }
    /// The side of a square of that area.
    double LinearScale() const { return std::sqrt(PixelArea()); }
    double DiagonalStep() const { return diagonalStep_; }

    CHxPointD Convert(CHxPointD pixel) const;

    // These take the angle of an EllipseAxes.

    /// In degrees counter-clockwise on the screen from the x axis, in (-180, 180].
    double DirectionOf(double axisRadians) const;
    /// The clockwise turn that lays the axis level once the points have been converted.
    double LevellingTurn(double axisRadians) const;

private:
    CHxPointD scale_{1, 1};
    CHxPointD origin_;
    double degrees_ = 0;
    double sine_ = 0;
    double cosine_ = 1;
    /// Without a calibration this is not quite the square root of 2.
    double diagonalStep_ = 1.414;
};

} // namespace hx::region
