#include "HxRegionLib/geometry/outline_trace.h"

#include <array>
#include <bit>

namespace hx::region {
namespace {

/// Clockwise on the screen, so odd directions are the diagonal ones.
enum Direction : int {
    kEast,
    kSouthEast,
    kSouth,
    kSouthWest,
    kWest,
    kNorthWest,
    kNorth,
    kNorthEast,
    kDirectionCount
};

constexpr std::array<CHxPoint, kDirectionCount> kSteps = {
    {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}}};

constexpr Direction Turn(Direction direction, int eighths)
{
    return static_cast<Direction>((direction + eighths) & (kDirectionCount - 1));
}

constexpr bool IsDiagonal(Direction direction)
{
    return direction % 2 != 0;
}

/// Where the search for the next boundary pixel starts after a step: as far to the left as a
/// neighbour can lie that the previous search has not ruled out.
constexpr Direction SearchStartAfter(Direction step)
{
    return Turn(step, IsDiagonal(step) ? -2 : -1);
}

/// Which of the pixels x - 1, x and x + 1 of a row are set, as bits 0, 1 and 2.
unsigned PixelsAround(RunSpan row, int32_t x)
{
    constexpr size_t kWorthSearching = 4;
    if (row.size() >= kWorthSearching)
        row = RunsMeeting(row, {x - 1, x + 1});

    unsigned bits = 0;
    for (const Run run : row) {
        const int32_t first = std::clamp(run.x0 - x + 1, 0, 3);
        const int32_t end = std::clamp(run.x1 - x + 2, 0, 3);
        bits |= (1u << end) - (1u << first);
    }
    return bits;
}

/// From the 3 x 3 pixels around a pixel (row by row, as bits 0 to 8) to one bit per direction in
/// which the boundary may go on.
using StepTable = std::array<uint8_t, 512>;

constexpr StepTable MakeStepTable(bool connect8)
{
    StepTable table{};
    for (unsigned block = 0; block < table.size(); ++block) {
        const auto isSet = [block](Direction d) {
            return (block >> ((kSteps[d].y + 1) * 3 + kSteps[d].x + 1) & 1) != 0;
        };
        for (int i = 0; i < kDirectionCount; ++i) {
            const auto d = static_cast<Direction>(i);
            const bool joined =
                connect8 || !IsDiagonal(d) || isSet(Turn(d, 1)) || isSet(Turn(d, -1));
            if (isSet(d) && joined)
                table[block] |= 1 << d;
        }
    }
    return table;
}

constexpr StepTable kStepsConnect4 = MakeStepTable(false);
constexpr StepTable kStepsConnect8 = MakeStepTable(true);

/// Leaving one boundary pixel for the next.
struct Step {
    CHxPoint pixel;
    Direction searchStart; ///< From here up to `direction` the neighbours are background.
    Direction direction;
};

class BoundaryWalk {
public:
    BoundaryWalk(const CHxScanList& list, int32_t label)
        : rows_(list.FeatureRows(label)), steps_(list.Connect8() ? kStepsConnect8 : kStepsConnect4)
    {
        Require(label >= 0, E_INVALIDARG);
        start_ = {rows_.Runs().front().x0, rows_.Bounds().top};
    }

    CHxPoint Start() const { return start_; }
    bool IsSinglePixel() const { return OpenDirections(start_) == 0; }

    /// The steps around a convex shape of this size, as a guess at what a caller has to store.
    size_t LikelySteps() const
    {
        const auto rim = 2 * (rows_.Bounds().Width() + rows_.Bounds().Height());
        return std::min<size_t>(rim, 8 * rows_.Runs().size());
    }

    /// Calls `visit` for each step of one round. Returns the step with which a second round would
    /// begin: the first again, but with the search start that the last step leaves.
    template <class Visitor>
    Step GoRound(Visitor&& visit) const
    {
        Step step = StepFrom(start_, kEast);
        const Direction firstDirection = step.direction;
        do {
            visit(step);
            step = StepFrom(step.pixel + kSteps[step.direction], SearchStartAfter(step.direction));
        } while (step.pixel != start_ || step.direction != firstDirection);
        return step;
    }

private:
    uint8_t OpenDirections(CHxPoint p) const
    {
        return steps_[PixelsAround(rows_.Row(p.y - 1), p.x) |
                      PixelsAround(rows_.Row(p.y), p.x) << 3 |
                      PixelsAround(rows_.Row(p.y + 1), p.x) << 6];
    }

    Step StepFrom(CHxPoint pixel, Direction searchStart) const
    {
        const int closed = std::countr_zero(std::rotr(OpenDirections(pixel), searchStart));
        return {pixel, searchStart, Turn(searchStart, closed)};
    }

    RunRows rows_;
    const StepTable& steps_;
    CHxPoint start_;
};

/// The corners of a pixel's tile, clockwise from the top right.
constexpr std::array<CHxPointF, 4> kTileCorners = {{{kTileFarEdge, kTileNearEdge},
                                                    {kTileFarEdge, kTileFarEdge},
                                                    {kTileNearEdge, kTileFarEdge},
                                                    {kTileNearEdge, kTileNearEdge}}};
constexpr int kTopLeftCorner = 3;

/// The corner at which the outline leaves a tile in a direction.
constexpr int ExitCorner(Direction direction)
{
    return (direction + 1) / 2 % 4;
}

std::vector<CHxPointF> TraceTiles(const BoundaryWalk& walk)
{
    std::vector<CHxPointF> points;
    const auto addCorners = [&](CHxPoint pixel, int first, int last) {
        for (int corner = first;; corner = (corner + 1) % 4) {
            points.push_back(ToFloat(pixel) + kTileCorners[corner]);
            if (corner == last)
                break;
        }
    };

    if (walk.IsSinglePixel()) {
        addCorners(walk.Start(), 0, kTopLeftCorner);
        return points;
    }
    const Step closing = walk.GoRound([&](const Step& step) {
        addCorners(step.pixel, ExitCorner(step.searchStart), ExitCorner(step.direction));
    });
    addCorners(closing.pixel, ExitCorner(closing.searchStart), kTopLeftCorner);
    return points;
}

std::vector<CHxPointF> TraceOutsidePixels(const BoundaryWalk& walk, OutlineDetail detail)
{
    std::vector<CHxPointF> points;
    const auto addNeighbour = [&](CHxPoint pixel, Direction direction) {
        const CHxPointF point = ToFloat(pixel + kSteps[direction]);
        if (points.empty() || points.back() != point)
            points.push_back(point);
    };
    const auto addBackground = [&](const Step& step) {
        for (Direction d = step.searchStart; d != step.direction; d = Turn(d, 1))
            addNeighbour(step.pixel, d);
    };

    if (walk.IsSinglePixel()) {
        const int stride = detail == OutlineDetail::EveryPixel ? 1 : 2;
        for (int turn = 0; turn < kDirectionCount; turn += stride)
            addNeighbour(walk.Start(), Turn(kNorthWest, turn));
        return points;
    }
    // What lies around the start pixel is known only once the walk has come back to it.
    bool atStart = true;
    addBackground(walk.GoRound([&](const Step& step) {
        if (!std::exchange(atStart, false))
            addBackground(step);
    }));
    return points;
}

bool IsBetween(float a, float b, float c)
{
    return (a <= b && b <= c) || (c <= b && b <= a);
}

bool IsRedundant(CHxPointF a, CHxPointF b, CHxPointF c)
{
    return b == a || b - a == c - b || (a.x == b.x && b.x == c.x && IsBetween(a.y, b.y, c.y)) ||
           (a.y == b.y && b.y == c.y && IsBetween(a.x, b.x, c.x));
}

} // namespace

std::vector<CHxPoint> TraceFeatureOutline(const CHxScanList& list, int32_t label,
                                          OutlineDetail detail)
{
    const BoundaryWalk walk(list, label);
    if (walk.IsSinglePixel())
        return {walk.Start()};

    std::vector<CHxPoint> pixels;
    pixels.reserve(walk.LikelySteps());
    Direction previous = kDirectionCount;
    walk.GoRound([&](const Step& step) {
        if (detail == OutlineDetail::EveryPixel || step.direction != previous)
            pixels.push_back(step.pixel);
        previous = step.direction;
    });
    pixels.shrink_to_fit();
    return pixels;
}

std::vector<CHxPointF> TraceAroundFeature(const CHxScanList& list, int32_t label, OutlinePath path,
                                          OutlineDetail detail)
{
    const BoundaryWalk walk(list, label);
    std::vector<CHxPointF> points =
        path == OutlinePath::PixelTiles ? TraceTiles(walk) : TraceOutsidePixels(walk, detail);
    if (detail == OutlineDetail::Corners)
        SimplifyOutline(points, Closure::Closed);
    points.shrink_to_fit();
    return points;
}

void SimplifyOutline(std::vector<CHxPointF>& points, Closure closure)
{
    if (points.size() < 2)
        return;

    const bool closed = closure == Closure::Closed;
    size_t kept = 1;
    for (size_t i = 1; i < points.size(); ++i) {
        const bool isOpenEnd = !closed && i + 1 == points.size();
        if (isOpenEnd || !IsRedundant(points[kept - 1], points[i], points[(i + 1) % points.size()]))
            points[kept++] = points[i];
    }
    if (closed && kept >= 2 && points[kept - 1] == points.front())
        --kept;
    points.resize(kept);
}

} // namespace hx::region
