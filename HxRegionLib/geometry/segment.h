#pragma once

// Distances and projections between points, segments and lines.

#include "HxRegionLib/geometry/primitives.h"

namespace hx::region {

/// The vector from `from` to `to` in scaled units.
inline CHxPointD ScaledVector(CHxPointF from, CHxPointF to, Scale scale = {})
{
    const CHxPointF d = to - from;
    return {d.x * scale.x, d.y * scale.y};
}

inline double Dot(CHxPointD a, CHxPointD b)
{
    return a.y * b.y + a.x * b.x;
}

inline double Cross(CHxPointD a, CHxPointD b)
{
    return a.x * b.y - a.y * b.x;
}

inline double Length(CHxPointD vector)
{
    return std::sqrt(Dot(vector, vector));
}

inline double PointDistanceSquared(CHxPointF a, CHxPointF b, Scale scale = {})
{
    const CHxPointD d = ScaledVector(a, b, scale);
    return Dot(d, d);
}

inline double PointDistance(CHxPointF a, CHxPointF b, Scale scale = {})
{
    return Length(ScaledVector(a, b, scale));
}

inline double PointDistance(CHxPoint a, CHxPoint b)
{
    return Length(ToDouble(b) - ToDouble(a));
}

/// The length of a vector with every step in float, where results are defined that way.
inline float SinglePrecisionLength(CHxPointF vector)
{
    return std::sqrt(vector.y * vector.y + vector.x * vector.x);
}

/// `a` at t = 0 and `b` at t = 1; other values extrapolate.
CHxPointF InterpolatePoint(CHxPointF a, CHxPointF b, double t);

/// The t at which `p` projects onto the line through `a` and `b`; 0 when those coincide.
double SegmentParameter(CHxPointF p, CHxPointF a, CHxPointF b, Scale scale = {});

enum class SegmentPosition { Start, NearerStart, NearerEnd, End };

struct SegmentProjection {
    CHxPointF point;
    SegmentPosition position = SegmentPosition::Start;
    double distanceSquared = 0;
};

SegmentProjection ClosestPointOnSegment(CHxPointF p, CHxPointF a, CHxPointF b, Scale scale = {});

struct LineProjection {
    CHxPointF foot;
    double distance = 0;
};

/// The perpendicular from `p` onto the unbounded line through `a` and `b`, which counts as vertical
/// when they coincide.
LineProjection PointLineDistance(CHxPointF p, CHxPointF a, CHxPointF b);

/// Whether `m` lies on the line through `a` and `b` but not between them.
bool PointOnLineBeyondSegment(CHxPointF a, CHxPointF m, CHxPointF b);

} // namespace hx::region
