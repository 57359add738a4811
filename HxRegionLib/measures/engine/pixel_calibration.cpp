/*
 * Converts pixel positions and directions into calibrated units. The constructor works out the
 * sine, the cosine and the diagonal once, and Convert applies the turn before the scale.
 * DirectionOf and LevellingTurn pass their angles through CalibratedAngle, because unequal or
 * negative scales change directions as well as lengths.
 */
#include "HxRegionLib/measures/engine/pixel_calibration.h"

#include "HxRegionLib/geometry/rotation.h"
#include "HxRegionLib/geometry/segment.h"

namespace hx::region {
namespace {

/// The same angle in (-180, 180].
double WrapDegrees(double degrees)
{
    const double wrapped = std::remainder(degrees, 360);
    return wrapped == -180 ? 180 : wrapped;
}

/// What becomes of a direction when the axes are scaled, in radians.
double CalibratedAngle(double degrees, CHxPointD scale)
{
    constexpr double kUprightTolerance = 0.00001;

    degrees = WrapDegrees(degrees);
    const double radians = degrees * kRadiansPerDegree;
    if (scale == CHxPointD{1, 1})
        return radians;
    // The cosine of a right angle is not exactly 0 in floating point, so an upright direction is
    // kept and only its sign follows the y scale. Others do bend: 45 degrees at scale {1, 2}
    // becomes about 63.4.
    if (std::abs(std::abs(degrees) - 90) < kUprightTolerance)
        return scale.y < 0 ? -radians : radians;
    return std::atan2(std::sin(radians) * scale.y, std::cos(radians) * scale.x);
}

} // namespace

PixelCalibration::PixelCalibration(Scale signedScale, CHxPointD origin, double degrees)
    : scale_{signedScale.x, signedScale.y},
      origin_(origin),
      degrees_(degrees),
      sine_(std::sin(degrees * -kRadiansPerDegree)),
      cosine_(std::cos(degrees * -kRadiansPerDegree)),
      diagonalStep_(Length(scale_))
{
}

CHxPointD PixelCalibration::Convert(CHxPointD pixel) const
{
    const CHxPointD turned = RotatePointBySinCos(pixel - origin_, {sine_, cosine_});
    return {scale_.x * turned.x, scale_.y * turned.y};
}

double PixelCalibration::DirectionOf(double axisRadians) const
{
    const double xAxis = CalibratedAngle(degrees_, {Size().x, Size().y});
    // Subtracting from zero keeps a level region from getting the direction -0.
    return WrapDegrees((0.0 - axisRadians - xAxis) * kDegreesPerRadian);
}

double PixelCalibration::LevellingTurn(double axisRadians) const
{
    // Only the signs count here, since the ellipse's angle already allows for the pixel's
    // proportions.
    const CHxPointD signs{std::copysign(1.0, scale_.x), std::copysign(1.0, scale_.y)};
    return CalibratedAngle(-axisRadians * kDegreesPerRadian, signs) -
           CalibratedAngle(degrees_, scale_);
}

} // namespace hx::region
