#pragma once

// The filters through which the candidates of measured pairs pass before the tiles are placed:
// by the deviation across the edge and the search radius along it, then by rank.

#include "HxAlignLib/tiling/layout/overlap_strips.h"
#include "HxAlignLib/tiling/layout/pair_lists.h"

namespace hx::tiling {

/// What the candidates of one pass are held to.
struct PassLimits {
    PairAxis axis = PairAxis::Horizontal;
    /// Candidates that deviate further across the pair's direction are dropped.
    float maxDeviation = 0.0f;
    /// The expected overlap and the search radius around it; a radius of 0 searches everywhere.
    float overlap = 0.0f;
    float radius = 0.0f;
    /// The strip size across the edge, which the candidates are measured from.
    std::int32_t stripSize = 0;
};

/// How far from the expected overlaps the candidates may lie, in pixels; 0 for anywhere.
struct SearchRadii {
    float x = 0.0f;
    float y = 0.0f;
};
SearchRadii SearchRadiiOf(float overlapX, float overlapY, float radiusPercent);

/// How far a candidate may deviate across its pair's direction: 0.9 of the expected overlap in
/// that direction, or the search radius when there is one.
inline float MaxDeviation(float overlap, float radius)
{
    return radius > 0.0f ? radius : float(double(overlap) * 0.9);
}

/// Filters a pair's candidates as the correlation of its strips gave them: merges the lists of two
/// strip pairs, drops those that deviate too far, turns strip shifts into shifts between the tiles
/// and drops those outside the radius. Raises `maxRank` to the largest rank seen.
void FilterPairCandidates(PairList& list, const PassLimits& limits, bool twoStripPairs,
                          double& maxRank);

/// The settings of the rank stages.
struct RankStage {
    double maxRank = 0.0;
    float threshold = 0.0f;
    bool globalOptimisation = false;
    float overlap = 0.0f;
};

/// Normalises the ranks of every horizontal list by the largest, drops those under the threshold,
/// and gives the mean of the rest to every list left empty, or to every list under global
/// optimisation.
void RankHorizontalPairs(std::vector<PairList>& lists, const RankStage& stage);

/// The same for vertical lists, where an empty list first takes the mean of its own row of pairs.
void RankVerticalPairs(std::vector<PairList>& lists, std::int32_t columns, std::int32_t rows,
                       const RankStage& stage);

/// Whether the rank stages run: with a search radius, a threshold or global optimisation.
inline bool RankStagesRun(float radius, float threshold, bool globalOptimisation)
{
    return radius > 0.0f || threshold > 0.0f || globalOptimisation;
}

/// Whether the measurement of a pair found nothing: no candidate, or candidates of rank 0 alone, as
/// the strips of a blank background give, whose shifts mean nothing.
bool FoundNothing(const PairList& list);

/// The shift of neighbours that overlap by the expected overlap, its fraction dropped.
Point ExpectedShift(PairAxis axis, float overlap);

/// Every list still empty gets the shift (0, 0) of rank 0: its tiles abut.
void FillEmptyPairs(PairLists& pairs);

} // namespace hx::tiling
