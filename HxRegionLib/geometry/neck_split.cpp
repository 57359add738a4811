#include "HxRegionLib/geometry/neck_split.h"

#include "HxRegionLib/geometry/outline_trace.h"
#include "HxRegionLib/geometry/rasterize.h"
#include "HxRegionLib/geometry/segment.h"
#include "HxRegionLib/geometry/set_operations.h"

#include <array>
#include <numbers>

namespace hx::region {
namespace {

constexpr int32_t kSouth = 63;
constexpr int32_t kWest = 127;
constexpr int32_t kNorth = 191;
constexpr int32_t kFullTurn = 255;

/// With fewer corners than this the curvature of an outline is mostly the pixel grid's.
constexpr size_t kFewestCorners = 65;
constexpr size_t kMostCutsPerFeature = 64;

/// How much wider than the cut a feature must get on both sides of it.
constexpr double kBulge = 1.2;

/// The angle of the slope rise / run, for 0 <= rise <= run.
int32_t Arctangent(int64_t rise, int64_t run)
{
    constexpr int kSteps = 100;
    constexpr double kUnitsPerRadian = 40.425356;
    static const auto table = [] {
        std::array<int32_t, kSteps + 1> angles{};
        for (int i = 0; i <= kSteps; ++i)
            angles[i] = Truncate(std::atan(i / double{kSteps}) * kUnitsPerRadian);
        return angles;
    }();
    return table[kSteps * rise / run];
}

/// Positive to the right, which is the way that a traced outline turns where it is convex.
int32_t TurnAngle(CHxPoint a, CHxPoint b, CHxPoint c)
{
    const int32_t turn = Direction256(b, c) - Direction256(a, b);
    if (turn > kFullTurn / 2)
        return turn - kFullTurn;
    return turn < -kFullTurn / 2 ? turn + kFullTurn : turn;
}

/// How many corners away a point's neighbours are taken to measure its curvature.
size_t CurvatureWindow(size_t cornerCount, uint64_t area)
{
    const auto n = static_cast<double>(cornerCount);
    const double roughness = n * n / (4 * std::numbers::pi * static_cast<double>(area));
    const int32_t forShape = Truncate(0.25 * std::sqrt(n) / std::sqrt(roughness)) + 1;
    return std::max({forShape, RoundHalfUp(n / 1000), 3});
}

std::vector<int32_t> Curvature(PixelSpan outline, size_t window)
{
    const size_t n = outline.size();
    const size_t reach = window % n;
    std::vector<int32_t> curvature(n);
    for (size_t i = 0; i < n; ++i)
        curvature[i] =
            TurnAngle(outline[(i + n - reach) % n], outline[i], outline[(i + reach) % n]);
    return curvature;
}

/// Averages in place, each value with its already smoothed predecessor, and flattens faint bends.
/// Spreading convex values into the flattened stretches between them would turn zeros positive and
/// leave every concave value as it is; only concave stretches give cuts, so that is not done.
void SmoothCurvature(std::vector<int32_t>& curvature)
{
    constexpr int32_t kFaintlyConcave = -30;
    constexpr int32_t kFaintlyConvex = 10;
    const size_t n = curvature.size();
    for (size_t i = 1; i <= n; ++i) {
        const int32_t sum = curvature[i - 1] + curvature[i % n] + curvature[(i + 1) % n];
        curvature[i % n] = sum >= kFaintlyConcave && sum <= kFaintlyConvex ? 0 : sum / 3;
    }
}

/// The middle of each stretch of negative curvature.
std::vector<size_t> ConcaveCandidates(std::span<const int32_t> curvature, size_t maxCount)
{
    const size_t n = curvature.size();
    const auto isConcave = [&](size_t i) { return curvature[i % n] < 0; };
    std::vector<size_t> middles;
    for (size_t start = 1; start <= n && middles.size() < maxCount; ++start) {
        if (isConcave(start - 1) || !isConcave(start))
            continue;
        size_t end = start;
        while (isConcave(end + 1))
            ++end;
        middles.push_back((start + end) / 2 % n);
    }
    return middles;
}

/// A straight line between two points of an outline.
struct Cut {
    size_t first;
    size_t second;
    double length;
    bool dropped = false;

    bool SharesEndWith(const Cut& other) const
    {
        return first == other.first || first == other.second || second == other.first ||
               second == other.second;
    }
};

/// Whether two points that walk from `from` and `to` towards each other along the outline, the
/// first of them forwards, are ever more than `width` apart.
bool ArcIsWiderThan(double width, PixelSpan outline, size_t from, size_t to, size_t arcPoints)
{
    constexpr size_t kSamples = 10;
    const size_t n = outline.size();
    const size_t stride = std::max<size_t>(1, arcPoints / kSamples);
    for (size_t walked = stride; walked <= arcPoints; walked += stride) {
        if (PointDistance(outline[(from + walked) % n], outline[(to + n - walked) % n]) > width)
            return true;
    }
    return false;
}

bool IsNeckCut(const Cut& cut, PixelSpan outline)
{
    const size_t span = cut.second - cut.first;
    const double width = kBulge * cut.length;
    return cut.length > 0 && ArcIsWiderThan(width, outline, cut.first, cut.second, span + 1) &&
           ArcIsWiderThan(width, outline, cut.second, cut.first, outline.size() - span);
}

/// Of two cuts from the same point the shorter stays, or the later if they are equally long.
void DropRivalCuts(std::vector<Cut>& cuts)
{
    for (auto cut = cuts.begin(); cut != cuts.end(); ++cut) {
        for (auto rival = cut + 1; rival != cuts.end() && !cut->dropped; ++rival) {
            if (!rival->dropped && cut->SharesEndWith(*rival))
                (rival->length > cut->length ? rival : cut)->dropped = true;
        }
    }
    std::erase_if(cuts, [](const Cut& cut) { return cut.dropped; });
}

std::vector<Cut> FindFeatureCuts(PixelSpan outline, uint64_t area, double longestCut)
{
    if (outline.size() < kFewestCorners)
        return {};

    const size_t window = CurvatureWindow(outline.size(), area);
    std::vector<int32_t> curvature = Curvature(outline, window);
    SmoothCurvature(curvature);
    const size_t maxCandidates = std::max<size_t>(20, outline.size() / (2 * window));
    const std::vector<size_t> candidates = ConcaveCandidates(curvature, maxCandidates);

    std::vector<Cut> cuts;
    for (const size_t first : candidates) {
        for (const size_t second : candidates) {
            const Cut cut{first, second, PointDistance(outline[first], outline[second])};
            if (first < second && (longestCut <= 0 || cut.length < longestCut) &&
                IsNeckCut(cut, outline))
                cuts.push_back(cut);
        }
    }
    DropRivalCuts(cuts);
    if (cuts.size() > kMostCutsPerFeature)
        cuts.resize(kMostCutsPerFeature);
    return cuts;
}

} // namespace

int32_t Direction256(CHxPoint a, CHxPoint b)
{
    const int64_t dx = int64_t{b.x} - a.x;
    const int64_t dy = int64_t{b.y} - a.y;
    if (dy == 0)
        return dx > 0 ? 0 : kWest;
    if (dy > 0) {
        if (dx > 0)
            return dx > dy ? Arctangent(dy, dx) : kSouth - Arctangent(dx, dy);
        return -dx > dy ? kWest - Arctangent(dy, -dx) : kSouth + Arctangent(-dx, dy);
    }
    if (dx > 0)
        return dx > -dy ? kFullTurn - Arctangent(-dy, dx) : kNorth + Arctangent(dx, -dy);
    return -dx > -dy ? kWest + Arctangent(-dy, -dx) : kNorth - Arctangent(-dx, -dy);
}

bool SplitAtNecks(CHxScanList& list, double longestCut)
{
    std::vector<CHxPoint> cutPixels;
    for (int32_t label = 0; label < list.FeatureCount(); ++label) {
        const std::vector<CHxPoint> outline = TraceFeatureOutline(list, label);
        for (const Cut& cut : FindFeatureCuts(outline, list.FeatureArea(label), longestCut)) {
            // Features that hold together across corners are parted only by a line that has none.
            const std::array ends = {outline[cut.first], outline[cut.second]};
            const auto line = RasterizePolyline(ends, Closure::Open, !list.Connect8());
            cutPixels.insert(cutPixels.end(), line.begin(), line.end());
        }
    }
    return !cutPixels.empty() && MaskOff(list, PixelsToScanList(cutPixels));
}

} // namespace hx::region
