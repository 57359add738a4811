#pragma once

// Measuring along polylines, and from a point to them.

#include "HxRegionLib/geometry/primitives.h"

#include <optional>

namespace hx::region {

double PolylineLength(PointSpan points, Closure closure, Scale scale = {});
double PolylineLength(PixelSpan pixels, Closure closure);

/// The length of `segmentCount` segments from the vertex `start` on, going round past the end.
double PolylineLength(PointSpan points, size_t start, size_t segmentCount, Scale scale = {});

/// A point of a polyline, as seen from another point.
struct PolylineHit {
    CHxPointF point;
    int32_t index = 0; ///< A vertex; for a point on a segment, the one that starts the segment.
    double distance = 0;
};

// Of equally good answers these give the first. A polyline without vertices is E_INVALIDARG.

PolylineHit PolylineNearestPoint(CHxPointF p, PointSpan points, Closure closure, Scale scale = {});

/// The same, but a hit on the end of a segment has the index of that end.
PolylineHit PointToPolylineDistance(CHxPointF p, PointSpan points, Closure closure,
                                    Scale scale = {});

PolylineHit PolylineFarthestVertex(CHxPointF p, PointSpan points, Scale scale = {});

/// The nearest crossing, on either side of `p`, of an open polyline with the line through `p` in a
/// direction (counter-clockwise from the x axis).
std::optional<PolylineHit> PolylineNearestSegmentDistance(double degrees, CHxPointF p,
                                                          PointSpan points);

enum class Axis { Horizontal, Vertical };

/// The same along an axis, without the rounding that a rotation brings.
std::optional<PolylineHit> PolylineNearestSegmentDistanceOnAxis(Axis axis, CHxPointF p,
                                                                PointSpan points);

struct PolylineWalk {
    CHxPointF point;
    int32_t index = 0;    ///< The last vertex that was reached.
    double walked = 0;    ///< The length of the segments before the one that holds `point`.
    bool arrived = false; ///< False when the polyline ran out first, and for a distance of 0.
};

/// Goes from the vertex `start` along the polyline, backwards for a negative distance, and at most
/// once round a closed one. No such vertex is E_INVALIDARG.
PolylineWalk WalkAlongPolyline(double distance, PointSpan points, Closure closure, int32_t start,
                               Scale scale = {});

struct ResampledPolyline {
    std::vector<CHxPointF> points;
    double step = 0;
};

/// At most `maxCount` points at the path lengths 0, step, 2 step, ..., short of the very end. A
/// step of 0 or less stands for the whole length divided by `maxCount`.
ResampledPolyline ResamplePolyline(PointSpan points, Closure closure, int32_t maxCount, double step,
                                   Scale scale = {});

/// The unit vector from the first point to the last; the zero vector when they coincide.
CHxPointF PolylineDirection(PointSpan points);

/// Whether those directions are at most a right angle apart.
bool SameDirection(PointSpan a, PointSpan b);

/// The centre of gravity of the curve itself, not of the area within. Without length it is the
/// first point, and without points (0, 0).
CHxPointD OutlineCentroid(PointSpan points, Closure closure);

} // namespace hx::region
