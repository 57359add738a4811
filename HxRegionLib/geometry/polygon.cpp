#include "HxRegionLib/geometry/polygon.h"

namespace hx::region {
namespace {

enum class EdgeTest { Missed, CrossesOnTheLeft, HoldsPoint };

/// How the edge a-b lies to the ray from `p` to the left.
EdgeTest TestEdge(CHxPointF p, CHxPointF a, CHxPointF b)
{
    const float bottom = std::max(a.y, b.y);
    if (!(p.y >= std::min(a.y, b.y) && p.y <= bottom) || p.x < std::min(a.x, b.x))
        return EdgeTest::Missed;
    if (a.y == b.y)
        return p.x <= std::max(a.x, b.x) ? EdgeTest::HoldsPoint : EdgeTest::Missed;
    // The crossing computed below can miss a vertex by a rounding.
    if (p == a || p == b)
        return EdgeTest::HoldsPoint;

    double x = b.x;
    if (a.x != b.x) {
        const double slope = (double{b.y} - a.y) / (double{b.x} - a.x);
        x = (p.y - (a.y - a.x * slope)) / slope;
    }
    if (x == p.x)
        return EdgeTest::HoldsPoint;
    // A vertex on the ray counts only for an edge that goes down from it.
    return x < p.x && p.y != bottom ? EdgeTest::CrossesOnTheLeft : EdgeTest::Missed;
}

/// `Term` is the type in which the share of one edge is computed.
template <class Term, class Point>
double Shoelace(std::span<const Point> polygon)
{
    if (polygon.size() < 3)
        return 0;
    double sum = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Point a = polygon[i];
        const Point b = polygon[i + 1 == polygon.size() ? 0 : i + 1];
        sum += (Term(b.y) - Term(a.y)) * (Term(a.x) + Term(b.x));
    }
    return -0.5 * sum;
}

} // namespace

PointLocation LocatePoint(CHxPointF p, PointSpan polygon)
{
    bool inside = false;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const EdgeTest test = TestEdge(p, i == 0 ? polygon.back() : polygon[i - 1], polygon[i]);
        if (test == EdgeTest::HoldsPoint)
            return PointLocation::OnBoundary;
        inside ^= test == EdgeTest::CrossesOnTheLeft;
    }
    return inside ? PointLocation::Inside : PointLocation::Outside;
}

double PolygonSignedArea(PointSpan polygon)
{
    return Shoelace<float>(polygon);
}

double PolygonSignedArea(PixelSpan polygon)
{
    // Doubles hold these integers exactly at any size of image, and cannot overflow beyond it.
    return Shoelace<double>(polygon);
}

} // namespace hx::region
