/*
 * Fills polygons into scan lists, gathers loose pixels into them, and draws polylines as pixel
 * chains. A polygon row takes the columns where sloping edges cross it, pairs them into runs, and
 * unites these with the runs of level edges. Both kinds are sorted by row in RowBuckets, which
 * needs every value twice: once to count, once to store. The scan list functions construct their
 * ScanListBuilder first, because its check of the bounds limits the row count and the coordinates
 * for the code that follows.
 */
#include "HxRegionLib/geometry/rasterize.h"

#include <numeric>

namespace hx::region {
namespace {

/// Keeps a few stray vertices from asking for all memory.
constexpr int64_t kMaxBoundaryPixels = int64_t{1} << 27;

void CheckBoundaryLength(int64_t pixels)
{
    Require(pixels <= kMaxBoundaryPixels, E_INVALIDARG, "The outline is too long to be drawn.");
}

/// Values sorted into the rows of a rectangle, in one array. Count them all, then Put them all.
template <class T>
class RowBuckets {
public:
    explicit RowBuckets(const CHxRect& bounds) : top_(bounds.top), ends_(bounds.Height() + 1) {}

    void Count(int32_t y) { ++ends_[y - top_ + 1]; }

    void Allocate()
    {
        values_.resize(std::accumulate(ends_.begin(), ends_.end(), size_t{0}));
        // Counts become starts: for rows of 2 and 3 values, {0, 2, 3} turns into {0, 0, 2}, and
        // slot r + 1 holds the start of row r. Each Put advances its slot, so the array ends as
        // {0, 2, 5}, where slot r + 1 is the end of row r and the start of the next.
        std::exclusive_scan(ends_.begin(), ends_.end(), ends_.begin(), 0u);
    }

    void Put(int32_t y, T value) { values_[ends_[y - top_ + 1]++] = value; }

    // Valid only once every counted value has been Put, since until then the slots do not mark the
    // ends.
    std::span<T> Row(int32_t y)
    {
        return {values_.data() + ends_[y - top_], values_.data() + ends_[y - top_ + 1]};
    }

private:
    int32_t top_;
    std::vector<uint32_t> ends_;
    std::vector<T> values_;
};

/// A polygon edge that is not horizontal, followed from its bottom row upwards.
struct Edge {
    int32_t top;
    int32_t bottom;
    float x;
    float slope; ///< The change of x from one row to the next below.
};

/// `nextY` is the row that the outline goes on to after `to`.
Edge MakeEdge(CHxPoint from, CHxPoint to, int32_t nextY)
{
    const float slope = static_cast<float>(to.x - from.x) / static_cast<float>(to.y - from.y);
    // Where the outline passes through a row, only the edge that leaves the row may count it.
    if (from.y < to.y) {
        // The outline goes on downwards, so the row of `to` is left to the next edge. From (0, 0)
        // to (10, 10) and on to row 20, this edge covers rows 0 to 9 and starts at x = 9. Where
        // the outline turns back, both edges keep the row, and their two crossings pair up.
        if (to.y < nextY)
            return {from.y, to.y - 1, static_cast<float>(to.x) - slope, slope};
        return {from.y, to.y, static_cast<float>(to.x), slope};
    }
    return {to.y > nextY ? to.y + 1 : to.y, from.y, static_cast<float>(from.x), slope};
}

std::vector<Edge> BuildEdgeTable(PixelSpan vertices)
{
    const auto after = [&](size_t i) { return i + 1 == vertices.size() ? 0 : i + 1; };
    std::vector<Edge> edges;
    edges.reserve(vertices.size());
    int64_t crossings = 0;
    for (size_t from = 0; from < vertices.size(); ++from) {
        const size_t to = after(from);
        if (vertices[from].y == vertices[to].y)
            continue;
        // Level edges have no crossings, so the next vertex on another row decides the direction.
        // The search ends at `from` at the latest.
        size_t next = after(to);
        while (vertices[next].y == vertices[to].y)
            next = after(next);
        edges.push_back(MakeEdge(vertices[from], vertices[to], vertices[next].y));
        crossings += edges.back().bottom - edges.back().top + 1;
    }
    CheckBoundaryLength(crossings);
    return edges;
}

RowBuckets<int32_t> EdgeCrossings(PixelSpan vertices, const CHxRect& bounds)
{
    const std::vector<Edge> edges = BuildEdgeTable(vertices);
    RowBuckets<int32_t> crossings(bounds);
    for (const Edge& edge : edges) {
        for (int32_t y = edge.top; y <= edge.bottom; ++y)
            crossings.Count(y);
    }
    crossings.Allocate();
    for (Edge edge : edges) {
        // Over many rows the float steps drift, which must not carry a run out of the bounds.
        for (int32_t y = edge.bottom; y >= edge.top; --y, edge.x -= edge.slope)
            crossings.Put(y, std::clamp(RoundHalfUp(edge.x), bounds.left, bounds.right));
    }
    return crossings;
}

/// Sorts the runs that `forEachRun` passes to its argument, as (y, run), into rows.
template <class ForEachRun>
RowBuckets<Run> BucketRuns(const CHxRect& bounds, ForEachRun forEachRun)
{
    RowBuckets<Run> buckets(bounds);
    // `forEachRun` must produce the same runs in both passes, or the space counted here does not
    // fit what is stored below.
    forEachRun([&](int32_t y, Run) { buckets.Count(y); });
    buckets.Allocate();
    forEachRun([&](int32_t y, Run run) { buckets.Put(y, run); });
    for (int32_t y = bounds.top; y <= bounds.bottom; ++y)
        std::ranges::sort(buckets.Row(y), {}, &Run::x0);
    return buckets;
}

RowBuckets<Run> HorizontalSegments(PixelSpan vertices, const CHxRect& bounds)
{
    return BucketRuns(bounds, [vertices](auto add) {
        // Starting from the last vertex includes the closing edge. A single vertex is paired with
        // itself and gives a one-pixel run.
        CHxPoint from = vertices.back();
        for (const CHxPoint to : vertices) {
            if (from.y == to.y)
                add(to.y, Run{std::min(from.x, to.x), std::max(from.x, to.x)});
            from = to;
        }
    });
}

int64_t ChainLength(CHxPoint from, CHxPoint to)
{
    return std::abs(int64_t{to.x} - from.x) + std::abs(int64_t{to.y} - from.y);
}

/// Bresenham's line, without its first pixel.
void AppendLine(CHxPoint from, CHxPoint to, bool connect8, std::vector<CHxPoint>& pixels)
{
    const int32_t width = std::abs(to.x - from.x);
    const int32_t height = std::abs(to.y - from.y);
    const CHxPoint step{from.x < to.x ? 1 : -1, from.y < to.y ? 1 : -1};
    // From (0, 0) to (3, 1) the error starts at 2, and the chain is (1, 0), (2, 1), (3, 1) with
    // `connect8`, or (1, 0), (2, 0), (2, 1), (3, 1) without. At least one of the two conditions
    // below always holds, so each pass moves.
    int32_t error = width - height;
    for (CHxPoint pixel = from; pixel != to; pixels.push_back(pixel)) {
        const bool sideways = 2 * error >= -height;
        const bool vertical = 2 * error <= width;
        if (sideways) {
            error -= height;
            pixel.x += step.x;
        }
        if (sideways && vertical && !connect8)
            pixels.push_back(pixel);
        if (vertical) {
            error += width;
            pixel.y += step.y;
        }
    }
}

} // namespace

CHxScanList PolygonToScanList(PixelSpan vertices)
{
    const CHxRect bounds = PointsBoundingRect(vertices);
    ScanListBuilder builder(bounds, true);
    builder.Runs().reserve(bounds.Height());
    RowBuckets<int32_t> crossings = EdgeCrossings(vertices, bounds);
    RowBuckets<Run> horizontals = HorizontalSegments(vertices, bounds);

    std::vector<Run> interior;
    for (int32_t y = bounds.top; y <= bounds.bottom; ++y) {
        const std::span<int32_t> xs = crossings.Row(y);
        std::ranges::sort(xs);
        interior.clear();
        // The number of crossings in a row is even. Sorted columns 2, 5, 5, 9 give the runs 2 to 5
        // and 5 to 9, which UniteRuns joins into 2 to 9.
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            interior.push_back({xs[i], xs[i + 1]});
        UniteRuns(interior, horizontals.Row(y), builder.Runs());
        builder.EndRow();
    }
    return std::move(builder).FinishAs(ScanListType::ScanList);
}

CHxScanList PixelsToScanList(PixelSpan pixels)
{
    const CHxRect bounds = PointsBoundingRect(pixels);
    ScanListBuilder builder(bounds, true);
    RowBuckets<Run> runs = BucketRuns(bounds, [pixels](auto add) {
        for (const CHxPoint pixel : pixels)
            add(pixel.y, Run{pixel.x, pixel.x});
    });
    for (int32_t y = bounds.top; y <= bounds.bottom; ++y) {
        // Uniting with nothing still joins neighbouring pixels and absorbs those listed twice.
        UniteRuns(runs.Row(y), {}, builder.Runs());
        builder.EndRow();
    }
    return std::move(builder).FinishAs(ScanListType::LineScanList);
}

std::vector<CHxPoint> RasterizePolyline(PixelSpan vertices, Closure closure, bool connect8)
{
    if (vertices.empty())
        return {};

    const size_t segments = vertices.size() - (closure == Closure::Closed ? 0 : 1);
    const auto end = [&](size_t segment) { return vertices[(segment + 1) % vertices.size()]; };
    int64_t length = 1;
    for (size_t i = 0; i < segments; ++i)
        length += ChainLength(vertices[i], end(i));
    // The sum is exact for 4-connected chains and an upper limit for 8-connected ones. Checking it
    // first also keeps the 32-bit differences in AppendLine from overflowing.
    CheckBoundaryLength(length);

    std::vector<CHxPoint> pixels;
    pixels.reserve(length);
    pixels.push_back(vertices.front());
    for (size_t i = 0; i < segments; ++i)
        AppendLine(vertices[i], end(i), connect8, pixels);
    // The closing segment ends on the first vertex, which the chain already holds.
    if (closure == Closure::Closed && pixels.size() > 1)
        pixels.pop_back();
    return pixels;
}

} // namespace hx::region
