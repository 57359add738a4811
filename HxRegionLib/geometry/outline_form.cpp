/*
 * Smooths outlines with a moving average and, for negative filter sizes, also removes their dents.
 * Both OutlineForm overloads share one template, which averages and rescales in doubles and rounds
 * to the point type before it looks for dents. FilterRuns applies this to a whole scan list: it
 * traces the features and the holes, reshapes each outline, fills it as a polygon and merges the
 * polygons into a new list.
 */
#include "HxRegionLib/geometry/outline_form.h"

#include "HxRegionLib/geometry/holes.h"
#include "HxRegionLib/geometry/outline_trace.h"
#include "HxRegionLib/geometry/polygon.h"
#include "HxRegionLib/geometry/polyline.h"
#include "HxRegionLib/geometry/rasterize.h"
#include "HxRegionLib/geometry/segment.h"
#include "HxRegionLib/geometry/set_operations.h"

namespace hx::region {
namespace {

template <class Point>
Point RoundTo(CHxPointD p)
{
    if constexpr (std::is_same_v<Point, CHxPoint>)
        return {RoundHalfUp(p.x), RoundHalfUp(p.y)};
    else
        return ToFloat(p);
}

template <class Point, class Source>
std::vector<Point> Convert(const Source& source)
{
    std::vector<Point> points(source.size());
    std::ranges::transform(source, points.begin(),
                           [](auto p) { return RoundTo<Point>(ToDouble(p)); });
    return points;
}

/// A window wider than this would average the outline away.
template <class Point>
int64_t LargestHalfWidth(std::span<const Point> points)
{
    const auto box = PointsBoundingRect(points);
    const double smallerSide = std::min(static_cast<double>(box.right) - box.left,
                                        static_cast<double>(box.bottom) - box.top);
    // The first limit keeps the window to about half of the points, and MovingAverage from
    // reaching past an end by more than it can map back. 41 points in a box with sides 9 and 20
    // allow min(10, 5) = 5. Four points or fewer allow no smoothing.
    return std::min<int64_t>((std::ssize(points) - 1) / 4, Saturate(smallerSide + 1) / 2);
}

/// A closed outline wraps round at its ends, and an open one is mirrored.
template <class Point>
std::vector<CHxPointD> MovingAverage(std::span<const Point> points, int64_t halfWidth,
                                     Closure closure)
{
    const int64_t n = std::ssize(points);
    // Index -1 is the last point of a closed outline but point 1 of an open one, so that mirroring
    // does not count the end point twice. One correction suffices because `halfWidth` is less than
    // `n`.
    const auto at = [&](int64_t i) {
        if (i < 0)
            i = closure == Closure::Closed ? i + n : -i;
        else if (i >= n)
            i = closure == Closure::Closed ? i - n : 2 * (n - 1) - i;
        return ToDouble(points[i]);
    };

    // Doubles have bits to spare for these sums, so sliding the window lets no error build up.
    CHxPointD sum;
    // The sum starts one point short of a window. Each step below adds the leading point, takes
    // the mean and drops the trailing point.
    for (int64_t i = -halfWidth; i < halfWidth; ++i)
        sum = sum + at(i);
    const auto width = static_cast<double>(2 * halfWidth + 1);
    std::vector<CHxPointD> means(n);
    for (int64_t i = 0; i < n; ++i) {
        sum = sum + at(i + halfWidth);
        means[i] = {sum.x / width, sum.y / width};
        sum = sum - at(i - halfWidth);
    }
    return means;
}

/// Scales the outline about `centre` until it encloses `area`; false if it encloses nothing.
bool RestoreArea(std::vector<CHxPointD>& outline, double area, CHxPointD centre)
{
    const double shrunk = PolygonAreaScaled(Convert<CHxPointF>(outline));
    // Written as a negation so that NaN is refused as well as 0.
    if (!(shrunk > 0))
        return false;
    // Area goes with the square of length: getting from 64 back to 100 takes a factor of 1.25.
    const double factor = std::sqrt(area / shrunk);
    for (CHxPointD& p : outline)
        p = CHxPointD{(p.x - centre.x) * factor, (p.y - centre.y) * factor} + centre;
    return true;
}

/// `areaToKeep` is 0 to let the outline shrink.
template <class Point>
std::vector<Point> SmoothOutline(std::span<const Point> points, int64_t halfWidth, Closure closure,
                                 double areaToKeep)
{
    halfWidth = std::min(halfWidth, LargestHalfWidth(points));
    if (halfWidth < 1)
        return {points.begin(), points.end()};

    std::vector<CHxPointD> means = MovingAverage(points, halfWidth, closure);
    // The centre is that of the points before smoothing. An outline averaged down to nothing
    // cannot be scaled back, so the input is returned as it was.
    if (areaToKeep > 0 &&
        !RestoreArea(means, areaToKeep, OutlineCentroid(Convert<CHxPointF>(points), closure)))
        return {points.begin(), points.end()};

    std::vector<Point> smooth = Convert<Point>(means);
    // Rounding can make neighbours coincide. The last point is not compared with the first.
    smooth.erase(std::unique(smooth.begin(), smooth.end()), smooth.end());
    return smooth;
}

constexpr size_t kTriangle = 3;

/// One pass that removes each vertex at which the way from `reach` places before it to `reach`
/// places after it turns against the outline. Returns whether there was one.
template <class Point>
bool RemoveConcaveVertices(std::vector<Point>& points, size_t reach, bool clockwise)
{
    const size_t n = points.size();
    std::vector<Point> kept;
    kept.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // With reach 1 the vertex before is the last one kept, as the neighbour in the input may
        // be gone already; likewise the last vertex is followed by the first one kept. Longer
        // reaches count places in the unchanged input.
        const bool amongKept = reach == 1 && !kept.empty();
        const CHxPointD before = ToDouble(amongKept ? kept.back() : points[(i + n - reach) % n]);
        const CHxPointD after =
            ToDouble(amongKept && i + 1 == n ? kept.front() : points[(i + reach) % n]);
        // In a clockwise outline, the dent (2, 1) between (0, 0) and (4, 0) gives 2 * 0 - 1 * 4 =
        // -4 and goes. Collinear vertices give 0 and stay.
        const double turn = Cross(ToDouble(points[i]) - before, after - before);
        const bool concave = clockwise ? turn < 0 : turn > 0;
        if (!concave || kept.size() + (n - i) <= kTriangle)
            kept.push_back(points[i]);
    }
    points = std::move(kept);
    return points.size() < n;
}

template <class Point>
void ConvexifyOutline(std::vector<Point>& points, bool clockwise)
{
    // The vertex and the two it is compared with must be different places, with one more to spare:
    // reach 1 needs 4 points and reach 3 needs 8.
    const auto fits = [&](size_t reach) { return 2 * (reach + 1) <= points.size(); };
    const auto removeAll = [&](size_t reach) {
        const size_t before = points.size();
        // This ends because each repeat follows a pass that removed at least one vertex.
        while (fits(reach) && RemoveConcaveVertices(points, reach, clockwise)) {
        }
        return points.size() < before;
    };

    removeAll(1);
    // Looking further finds the dents that spikes and collinear points hide from their neighbours.
    bool removedAfar = false;
    for (size_t reach = 3; fits(reach); reach *= 3)
        removedAfar |= removeAll(reach);
    // Removals from afar give the remaining vertices new neighbours, which can expose further
    // dents.
    if (removedAfar)
        removeAll(1);
}

template <class Point>
std::vector<Point> MakeOutlineForm(std::span<const Point> points, int32_t filterSize,
                                   OutlineMode mode)
{
    // Taken before smoothing: its size is the area to restore, and its sign tells which turns are
    // dents.
    const double signedArea = PolygonSignedArea(points);
    const bool keepArea = mode.keepArea && mode.closure == Closure::Closed;
    // Negative sizes are shifted by one, so -1 removes dents without smoothing and -3 smooths with
    // half width 2 first. Unlike a plain negation, this also fits for the lowest int32_t.
    std::vector<Point> form = SmoothOutline(points, filterSize < 0 ? -1 - filterSize : filterSize,
                                            mode.closure, keepArea ? std::abs(signedArea) : 0);
    if (filterSize < 0)
        ConvexifyOutline(form, IsClockwise(signedArea));
    return form;
}

void AppendFilteredFeatures(const CHxScanList& list, int32_t filterSize,
                            std::vector<CHxScanList>& filled)
{
    for (int32_t label = 0; label < list.FeatureCount(); ++label) {
        // The window counts points, so the outline needs one per pixel; with corners alone, a long
        // straight side would weigh no more than a short one.
        const auto outline = TraceFeatureOutline(list, label, OutlineDetail::EveryPixel);
        filled.push_back(PolygonToScanList(OutlineForm(outline, filterSize, {.keepArea = true})));
    }
}

} // namespace

std::vector<CHxPointF> OutlineForm(PointSpan points, int32_t filterSize, OutlineMode mode)
{
    return MakeOutlineForm(points, filterSize, mode);
}

std::vector<CHxPoint> OutlineForm(PixelSpan pixels, int32_t filterSize, OutlineMode mode)
{
    return MakeOutlineForm(pixels, filterSize, mode);
}

bool FilterRuns(CHxScanList& list, int32_t filterSize)
{
    if (list.IsEmpty())
        return false;

    std::vector<CHxScanList> filled;
    AppendFilteredFeatures(list, filterSize, filled);
    AppendFilteredFeatures(list.ExtractHoles().list, filterSize, filled);

    // Exclusive or cuts each hole out of its feature, and puts back what lies in the hole.
    std::vector<MergeOperand> operands;
    // The operands point into `filled`, which must not grow from here on, as that could move its
    // elements.
    for (const CHxScanList& polygon : filled)
        operands.push_back({&polygon, true});
    // A pixel of an island within a hole lies in three polygons, an odd number, and stays set; the
    // hole around it lies in two and is cleared.
    CHxScanList filtered = MergeScanLists(operands);
    filtered.SetConnect8(list.Connect8());
    list = std::move(filtered);
    // True for any list that was not empty, even if its pixels came out the same.
    return true;
}

} // namespace hx::region
