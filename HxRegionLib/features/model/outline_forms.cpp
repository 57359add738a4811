/*
 * Computes a feature's outline in the form that a request asks for, starting from either the
 * stored vertices or the gap-free chain of its pixels. Whether the outline counts as closed is
 * settled first, and the later steps follow that. A cache keeps the latest result until the
 * request or the geometry's revision differs.
 */
#include "HxRegionLib/features/model/outline_forms.h"

#include "HxRegionLib/features/messages.h"
#include "HxRegionLib/features/model/feature_queries.h"
#include "HxRegionLib/geometry/outline_form.h"

namespace hx::region {
namespace {

std::vector<CHxPointF> StoredPoints(const CHxFeaturesData& data, int32_t index)
{
    // The index plays no part for points: the whole collection serves as one outline, so a convex
    // form encloses them all.
    if (data.IsPoints())
        return AllPoints(data);
    const PointSpan points = data.Points(index);
    return {points.begin(), points.end()};
}

std::vector<CHxPointF> GapFreePoints(const CHxFeaturesData& data, int32_t index, Closure closure)
{
    Require(!data.IsPoints(), kResultTypeNotForPoints);
    return ToFloat(data.SubFeature(index).Chain(closure == Closure::Closed || data.Connect8()));
}

std::vector<CHxPointF> Resampled(PointSpan points, Closure closure, const OutlineRequest& request)
{
    const Scale scale{request.scale.x, request.scale.y};
    if (request.type == hxotSetNumbers)
        return ResamplePolyline(points, closure, PointCountFrom(request.value), 0, scale).points;

    const double spacing = request.value;
    Require(spacing > 0, E_INVALIDARG, "The spacing must be greater than 0.");
    // The 1 counts the starting point: an open line of length 10 with spacing 2.5 has 4 intervals
    // and 5 points.
    const int32_t count = PointCountFrom(PolylineLength(points, closure, scale) / spacing) + 1;
    return ResamplePolyline(points, closure, count, spacing, scale).points;
}

} // namespace

std::vector<CHxPointF> GetOutlinePointsEx(const CHxFeaturesData& data,
                                          const OutlineRequest& request)
{
    const bool closed =
        data.IsRegions() || request.type == hxotConvex || HasAny(request.flags, gfpxClosedBoundary);
    const OutlineMode mode{closed ? Closure::Closed : Closure::Open,
                           closed && HasAny(request.flags, gfpxConstantArea)};
    // The sign is dropped, so -3 filters like 3.
    const int32_t filterSize = Saturate(std::abs(request.value));

    switch (request.type) {
    case hxotNoGaps:
        return GapFreePoints(data, request.index, mode.closure);
    case hxotFilter:
        return OutlineForm(GapFreePoints(data, request.index, mode.closure), filterSize, mode);
    case hxotConvex:
        // Negative sizes stand for the convex form: filter size 0 is passed as -1 and 3 as -4,
        // which keeps an unfiltered convex outline distinct from a plain size of 0.
        return OutlineForm(filterSize != 0 || HasAny(request.flags, gfpxAdjacentPixels)
                               ? GapFreePoints(data, request.index, mode.closure)
                               : StoredPoints(data, request.index),
                           -1 - filterSize, mode);
    case hxotSetNumbers:
    case hxotSetSpacing:
        return Resampled(StoredPoints(data, request.index), mode.closure, request);
    }
    Throw(E_INVALIDARG, "There is no such type of outline.");
}

PointSpan OutlineCache::Get(const CHxFeaturesData& data, const OutlineRequest& request)
{
    if (request_ != request || revision_ != data.Revision()) {
        // The key is stored after the points, so if this throws, the old key still matches the old
        // points. The returned span refers to points_ and holds only until a later call recomputes
        // them.
        points_ = GetOutlinePointsEx(data, request);
        request_ = request;
        revision_ = data.Revision();
    }
    return points_;
}

} // namespace hx::region
