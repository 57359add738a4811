/*
 * Counts the tips of a closed pixel chain and measures the branches that lead away from them. A
 * tip is where the chain doubles back; from there the chain is followed in both directions until
 * the two ways part. Each branch is then smoothed, scaled and measured.
 */
#include "HxRegionLib/measures/engine/dendrites.h"

#include "HxRegionLib/geometry/polyline.h"
#include "HxRegionLib/geometry/segment.h"
#include "HxRegionLib/measures/engine/outline_measures.h"

namespace hx::region {
namespace {

/// The places at which the chain turns straight back.
std::vector<size_t> FindEndPoints(PixelSpan chain)
{
    std::vector<size_t> tips;
    for (size_t k = 0; k < chain.size(); ++k) {
        const CHxPoint before = k == 0 ? chain.back() : chain[k - 1];
        const CHxPoint after = k + 1 == chain.size() ? chain.front() : chain[k + 1];
        // In a chain of one pixel both neighbours are the pixel itself; the second test keeps it
        // from counting as a tip.
        if (before == after && chain[k] != after)
            tips.push_back(k);
    }
    return tips;
}

struct Branch {
    std::vector<CHxPointF> points;
    bool reachesNextTip = false;
};

/// Follows the chain from a tip for as long as the way out and the way back coincide.
Branch TraceBranch(PixelSpan chain, size_t tip, size_t nextTip)
{
    const size_t count = chain.size();
    Branch branch{.points = {ToFloat(chain[tip])}};
    // The two walks meet after half the chain, so going further would retrace the branch.
    for (size_t steps = 1; 2 * steps <= count && !branch.reachesNextTip; ++steps) {
        const size_t ahead = (tip + steps) % count;
        if (chain[ahead] != chain[(tip + count - steps) % count])
            break;
        branch.points.push_back(ToFloat(chain[ahead]));
        branch.reachesNextTip = ahead == nextTip;
    }
    return branch;
}

double LengthOf(const Branch& branch, Scale pixelSize)
{
    // Smoothing works on pixel coordinates; scaling follows, separately for x and y.
    std::vector<CHxPointF> points = SmoothedPath(branch.points, Closure::Open);
    for (CHxPointF& point : points)
        point = ToFloat(CHxPointD{point.x * pixelSize.x, point.y * pixelSize.y});
    return PolylineLength(points, Closure::Open);
}

} // namespace

Dendrites MeasureDendrites(PixelSpan chain, Scale pixelSize)
{
    // Two pixels give their plain distance, without smoothing.
    if (chain.size() == 2 && chain[0] != chain[1])
        return {2, {PointDistance(ToFloat(chain[0]), ToFloat(chain[1]), pixelSize)}};

    const std::vector<size_t> tips = FindEndPoints(chain);
    Dendrites dendrites{.endPoints = static_cast<int32_t>(tips.size())};
    for (size_t k = 0, branchCount = tips.size(); k < branchCount; ++k) {
        const Branch branch = TraceBranch(chain, tips[k], tips[(k + 1) % branchCount]);
        // A branch that ends at the next tip serves both, so one fewer is traced. For the chain A
        // B C B the tips are A and C; the first branch is A B C, the count drops from 2 to 1, and
        // the result is two end points with one length.
        branchCount -= branch.reachesNextTip;
        dendrites.lengths.push_back(LengthOf(branch, pixelSize));
    }
    return dendrites;
}

} // namespace hx::region
