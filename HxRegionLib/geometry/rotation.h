#pragma once

// Angles and rotations. Since y grows downwards, "counter-clockwise" means as seen on the screen.

#include "HxRegionLib/geometry/primitives.h"

namespace hx::region {

/// A counter-clockwise turn, as its sine and cosine.
struct Rotation {
    double sine = 0;
    double cosine = 1;

    static Rotation Radians(double angle) { return {std::sin(angle), std::cos(angle)}; }
    static Rotation Degrees(double angle) { return Radians(angle * kRadiansPerDegree); }
};

/// About the origin.
inline CHxPointD RotatePointBySinCos(CHxPointD p, Rotation r)
{
    return {p.x * r.cosine + p.y * r.sine, p.y * r.cosine - p.x * r.sine};
}

inline CHxPointF RotatePointFloat(CHxPointF p, Rotation rotation)
{
    return ToFloat(RotatePointBySinCos(ToDouble(p), rotation));
}

inline CHxPointF RotatePointAboutCentre(CHxPointF p, CHxPointF centre, Rotation rotation)
{
    return RotatePointFloat(p - centre, rotation) + centre;
}

/// The same, but it adds the centre before it rounds.
inline CHxPointF RotatePointRoundingOnce(CHxPointF p, CHxPointF centre, Rotation rotation)
{
    return ToFloat(RotatePointBySinCos(ToDouble(p - centre), rotation) + ToDouble(centre));
}

/// Rounds once too, but turns clockwise, the way that VectorAngle counts.
CHxPointF RotatePointByAngle(CHxPointF p, double radians, CHxPointF centre);

/// The direction of the vector from `b` to `a`: clockwise from the x axis, in (-pi, pi].
double VectorAngle(CHxPointF a, CHxPointF b);

/// The direction from `a` to `b`: counter-clockwise from the x axis, from 0 to 360.
double SegmentAngleDegrees(CHxPointF a, CHxPointF b, Scale scale = {});

} // namespace hx::region
