#include "HxRegionLib/geometry/segment.h"

namespace hx::region {
namespace {

int FloatSign(float value)
{
    if (value == 0)
        return 0;
    return value > 0 ? 1 : -1;
}

} // namespace

CHxPointF InterpolatePoint(CHxPointF a, CHxPointF b, double t)
{
    if (t == 0)
        return a;
    return ToFloat(ScaledVector(a, b, {t, t}) + ToDouble(a));
}

double SegmentParameter(CHxPointF p, CHxPointF a, CHxPointF b, Scale scale)
{
    const CHxPointD along = ScaledVector(a, b, scale);
    const double lengthSquared = Dot(along, along);
    return lengthSquared == 0 ? 0 : Dot(ScaledVector(a, p, scale), along) / lengthSquared;
}

SegmentProjection ClosestPointOnSegment(CHxPointF p, CHxPointF a, CHxPointF b, Scale scale)
{
    const auto at = [&](CHxPointF point, SegmentPosition position) {
        return SegmentProjection{point, position, PointDistanceSquared(p, point, scale)};
    };
    const double t = SegmentParameter(p, a, b, scale);
    if (t <= 0)
        return at(a, SegmentPosition::Start);
    if (t >= 1)
        return at(b, SegmentPosition::End);
    return at(InterpolatePoint(a, b, t),
              t < 0.5 ? SegmentPosition::NearerStart : SegmentPosition::NearerEnd);
}

LineProjection PointLineDistance(CHxPointF p, CHxPointF a, CHxPointF b)
{
    CHxPointF foot{a.x, p.y};
    if (a.x != b.x) {
        const double m = (b.y - a.y) / (b.x - a.x);
        const double x = ((p.y - a.y) * m + a.x * m * m + p.x) / (m * m + 1);
        foot = ToFloat(CHxPointD{x, x * m + a.y - a.x * m});
    }
    return {foot, PointDistance(p, foot)};
}

bool PointOnLineBeyondSegment(CHxPointF a, CHxPointF m, CHxPointF b)
{
    const CHxPointF fromA = m - a;
    const CHxPointF fromB = m - b;
    return FloatSign(fromA.x) == FloatSign(fromB.x) && FloatSign(fromA.y) == FloatSign(fromB.y) &&
           Cross(ToDouble(fromA), ToDouble(fromB)) == 0;
}

} // namespace hx::region
