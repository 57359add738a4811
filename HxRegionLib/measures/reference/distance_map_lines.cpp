/*
 * Measures the width of an area along its middle. The area between two outlines, or inside one,
 * becomes a list of pixels and then a mask image, from which the host's filter derives a distance
 * map and a thinned, pruned path. The longest path is sampled in steps, and each sample gives a
 * line at right angles to the path, reaching as far to either side as the distance map says. Path
 * and distances are in mask pixels until the origin of the mask is added.
 */
#include "HxRegionLib/measures/reference/distance_map_lines.h"

#include "HxRegionLib/features/host_objects.h"
#include "HxRegionLib/features/model/sub_feature.h"
#include "HxRegionLib/geometry/polyline.h"
#include "HxRegionLib/geometry/rotation.h"
#include "HxRegionLib/geometry/segment.h"
#include "HxRegionLib/geometry/set_operations.h"
#include "HxRegionLib/segmentation/mask_image.h"
#include "common/values/arrays.h"
#include "interfaces/host/filter_3d.h"
#include "interfaces/host/histogram.h"
#include "interfaces/host/image_data.h"

namespace hx::region {
namespace {

/// Between the black and the white of a mask.
constexpr double kMaskThreshold = 128;

CHxScanList PixelsWithin(PointSpan outline)
{
    return CSubFeature(outline, Closure::Closed).GetScanList(true);
}

CHxScanList PixelsBetweenLines(PointSpan a, PointSpan b)
{
    std::vector<CHxPointF> outline(a.begin(), a.end());
    // The second line is appended from the end that lies closer to the end of the first, or the
    // outline would cross itself. For (0,0) to (10,0) and (0,5) to (10,5), the first point is
    // about 11.2 from the other line's last point but 5 from its first, so the second line is
    // appended backwards.
    if (PointDistance(a.front(), b.back()) <= PointDistance(a.front(), b.front()))
        outline.insert(outline.end(), b.begin(), b.end());
    else
        outline.insert(outline.end(), b.rbegin(), b.rend());
    return PixelsWithin(outline);
}

CHxScanList PixelsBetweenRegions(PointSpan a, PointSpan b)
{
    CHxScanList pixels = PixelsWithin(a);
    // Keeps the pixels that lie in exactly one of the regions: a ring when one encloses the other,
    // and what lies outside the overlap when they merely intersect.
    XorWith(pixels, PixelsWithin(b));
    return pixels;
}

/// In pixels of the mask; empty when there is no path.
std::vector<CHxPointF> LongestPath(const api::PathList& paths)
{
    std::optional<LONG> longest;
    double length = 0;
    for (LONG index = 0; index < paths.Count(); ++index) {
        // Only a length above 0 counts, and the first of equally long paths wins.
        if (paths.Length(index) > length) {
            longest = index;
            length = paths.Length(index);
        }
    }
    if (!longest)
        return {};

    const std::vector<double> triples = HXU::ToVector<double>(paths.Points(*longest));
    std::vector<CHxPointF> points;
    // Each point takes three values, of which the third is dropped.
    for (size_t i = 0; i + 2 < triples.size(); i += 3)
        points.push_back(ToFloat(CHxPointD{triples[i], triples[i + 1]}));
    return points;
}

struct MedialAxis {
    std::vector<CHxPointF> path;
    api::Image distances;
};

MedialAxis FindMedialAxis(const api::Image& mask)
{
    const auto filter = CreateObjectUnder(mask.Raw(), u"HxFilter3D").As<api::Filter3D>();
    // The distances are taken before the thinning, while the area still has its full width. They
    // come back as an image of their own, which the later steps on the filter leave alone.
    const api::Image distances = filter.DistanceMap(kMaskThreshold);
    filter.Thin(kMaskThreshold);

    // A branch that is shorter than the area is wide leads into a corner or a bump of the outline.
    // Such a branch may fork, which takes a second round.
    const auto histogram = CreateObjectUnder(distances.Raw(), u"HxHistogram").As<api::Histogram>();
    // The largest distance to the edge is half the greatest width, so a maximum of 7.4 rounds to 7
    // and gives 14.
    const double width = 2.0 * RoundHalfUp(histogram.Maximum(0));
    filter.Prune(kMaskThreshold, width);
    filter.Prune(kMaskThreshold, width);
    return {LongestPath(filter.Paths(kMaskThreshold)), distances};
}

/// In radians, counter-clockwise on the screen.
double LocalDirectionAngle(PointSpan points, int32_t index, Closure closure)
{
    constexpr int32_t kReach = 2;
    const auto count = static_cast<int32_t>(points.size());
    const auto at = [&](int32_t i) {
        // On a closed path the neighbours wrap round with a period of count - 1. With 10 samples,
        // index 0 looks back to sample 7 and index 9 looks ahead to sample 2. On an open path the
        // clamp below shortens the reach at the ends.
        if (closure == Closure::Closed && (i < 0 || i >= count))
            i += i < 0 ? count - 1 : 1 - count;
        return points[std::clamp(i, 0, count - 1)];
    };
    const CHxPointD along = ScaledVector(at(index - kReach), at(index + kReach));
    return std::atan2(-along.y, along.x);
}

DistanceLines LinesAcross(const CHxScanList& pixels, Closure closure, double stepSize,
                          IUnknown* owner)
{
    if (pixels.IsEmpty())
        return {};
    CHxRect bounds = pixels.Bounds();
    // Leaves a rim one pixel wide around the area, so that it does not touch the edge of the mask.
    // The origin below is taken from these enlarged bounds.
    bounds.Inflate(1, 1);
    const MedialAxis axis =
        FindMedialAxis(CreateMaskImageFromScanList(pixels, bounds, hxfmfNoFlags, owner));
    const int32_t count = StepCount(PolylineLength(axis.path, Closure::Open), stepSize);
    const std::vector<CHxPointF> samples =
        ResamplePolyline(axis.path, Closure::Open, count, 0).points;

    const api::ImageData distances = axis.distances.CreateDataAccess();
    const CHxPointF origin = ToFloat(CHxPoint{bounds.left, bounds.top});
    DistanceLines lines;
    for (int32_t index = 0; index < std::ssize(samples); ++index) {
        const CHxPoint pixel = PointToPixel(samples[index]);
        const auto halfWidth = HXU::ToRecord<float>(distances.ReadPixel(pixel.x, pixel.y));
        // The vector points down the image before it is turned by the direction of the path. For a
        // level path and a half width of 4, a centre at (104,54) gives a line from (104,50) to
        // (104,58).
        const CHxPointF offset = RotatePointFloat(
            {0, halfWidth}, Rotation::Radians(LocalDirectionAngle(samples, index, closure)));
        const CHxPointF centre = samples[index] + origin;
        lines.push_back(SeparationOfPoints(centre - offset, centre + offset));
    }
    return lines;
}

} // namespace

DistanceLines DistanceMapLines(const Outline& feature, const Outline& reference, double stepSize,
                               IUnknown* owner)
{
    const PointSpan a = feature.points;
    const PointSpan b = reference.points;
    // This case must come first, because combining a region with itself below would leave no
    // pixels.
    if (IsSameRegion(feature, reference))
        return LinesAcross(PixelsWithin(a), Closure::Open, stepSize, owner);
    if (reference.closure == Closure::Closed)
        return LinesAcross(PixelsBetweenRegions(a, b), Closure::Closed, stepSize, owner);
    return LinesAcross(PixelsBetweenLines(a, b), Closure::Open, stepSize, owner);
}

} // namespace hx::region
