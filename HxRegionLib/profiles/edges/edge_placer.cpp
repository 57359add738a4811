/*
 * Turns distances along a profile into points and directions on its feature. The constructor adds
 * up the lengths between vertices into stops_, and At bisects these and interpolates between the
 * two vertices around the distance. At a vertex where two segments meet the direction is midway
 * between them, elsewhere that of the one segment.
 */
#include "HxRegionLib/profiles/edges/edge_placer.h"

#include "HxRegionLib/geometry/rotation.h"
#include "HxRegionLib/geometry/segment.h"

namespace hx::region {

EdgePlacer::EdgePlacer(const Profile& profile, Closure closure, Scale scale)
    : vertices_(profile.vertices),
      vertexCount_(vertices_ ? vertices_.View().size() : profile.sampleCount),
      closed_(closure == Closure::Closed),
      stops_(vertexCount_ + (closed_ ? 1 : 0))
{
    const PointSpan points = vertices_.View();
    // A closed square whose sides measure 10 gets stops 0, 10, 20, 30 and 40; the last wraps round
    // to vertex 0.
    for (size_t i = 1; i < stops_.size(); ++i) {
        stops_[i] = stops_[i - 1] +
                    (vertices_ ? PointDistance(points[i - 1], points[i % vertexCount_], scale) : 1);
    }
}

EdgePlace EdgePlacer::At(double distance) const
{
    if (vertexCount_ == 0)
        return {distance};
    distance = std::min(distance, stops_.back());
    const double along = std::max(distance, 0.0);
    // The last stop not beyond the distance. Where vertices coincide it is the last of them, so a
    // next stop lies further on and the division below is not by zero.
    const size_t stop = std::ranges::upper_bound(stops_, along) - stops_.begin() - 1;
    const bool atEnd = stop + 1 == stops_.size();
    const double fraction = atEnd ? 0 : (along - stops_[stop]) / (stops_[stop + 1] - stops_[stop]);
    const size_t vertex = stop % vertexCount_;
    if (!vertices_)
        return {distance, {float(double(vertex) + fraction), 0}};

    const PointSpan points = vertices_.View();
    return {distance,
            InterpolatePoint(points[vertex], points[(vertex + 1) % vertexCount_], fraction),
            fraction == 0 ? DirectionAtVertex(vertex) : DirectionFrom(vertex)};
}

/// Midway between the segments that meet there, by the shorter way round.
double EdgePlacer::DirectionAtVertex(size_t vertex) const
{
    if (!closed_ && vertex == 0)
        return DirectionFrom(vertex);
    const double before = DirectionFrom((vertex + vertexCount_ - 1) % vertexCount_);
    if (!closed_ && vertex + 1 == vertexCount_)
        return before;
    // From 350 to 10 degrees the remainder is 20 and not -340, so the result is 350 + 10,
    // normalized.
    return NormalizeDegrees(before + std::remainder(DirectionFrom(vertex) - before, 360) / 2);
}

double EdgePlacer::DirectionFrom(size_t vertex) const
{
    const PointSpan points = vertices_.View();
    return SegmentAngleDegrees(points[vertex], points[(vertex + 1) % vertexCount_]);
}

} // namespace hx::region
