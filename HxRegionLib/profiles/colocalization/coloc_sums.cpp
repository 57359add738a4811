#include "HxRegionLib/profiles/colocalization/coloc_sums.h"

#include <algorithm>
#include <cmath>

namespace hx::region {
namespace {

constexpr double kUndefinedRatio = 9999.0;
/// M1 when nothing overlaps and channel 2 is the brighter one.
constexpr double kVanishingM1 = 1e-9;

double SafeRatio(double dividend, double divisor)
{
    if (divisor == 0)
        return dividend == 0 ? 0 : kUndefinedRatio;
    return dividend / divisor;
}

/// The covariance and the variances, each times the square of the count. A channel that does not
/// vary has none, and so no covariance with the other.
struct Spread {
    Spread(const PairMoments& m, const PairVariation& v)
        : joint(v.Both() ? double(m.count) * m.s12 - m.s1 * m.s2 : 0),
          first(v.varies1 ? double(m.count) * m.s11 - m.s1 * m.s1 : 0),
          second(v.varies2 ? double(m.count) * m.s22 - m.s2 * m.s2 : 0)
    {
    }

    /// A variance cannot be negative, though rounding may leave a difference just below 0.
    double Pearson() const
    {
        return SafeRatio(joint, std::sqrt(std::max(first, 0.0)) * std::sqrt(std::max(second, 0.0)));
    }
    double Slope() const { return SafeRatio(joint, first); }

    double joint;
    double first;
    double second;
};

} // namespace

ColocStats ColocFinishStats(const ColocSums& sums)
{
    const PairMoments& all = sums.all;
    const Spread spread(all, sums.allVary);
    const auto count = double(all.count);
    const auto both = double(sums.bothAbove.count);
    const bool vanishes = sums.sum1WhereAbove2 == 0 && sums.sum2WhereAbove1 == 0 && all.s2 > all.s1;

    ColocStats stats;
    stats[hxclsiPearson] = spread.Pearson();
    stats[hxclsiOverlapR] = SafeRatio(all.s12, std::sqrt(all.s22 * all.s11));
    stats[hxclsi_k1] = SafeRatio(all.s12, all.s11);
    stats[hxclsi_k2] = SafeRatio(all.s12, all.s22);
    stats[hxclsi_m1] = vanishes ? kVanishingM1 : SafeRatio(sums.sum1WhereAbove2, all.s1);
    stats[hxclsi_m2] = SafeRatio(sums.sum2WhereAbove1, all.s2);
    stats[hxclsi_Intersection] = SafeRatio(both, count);
    stats[hxclsi_i1] = SafeRatio(both, double(sums.above1));
    stats[hxclsi_i2] = SafeRatio(both, double(sums.above2));
    stats[hxclsi_lM] = spread.Slope();
    stats[hxclsi_lB] = SafeRatio(all.s2 - spread.Slope() * all.s1, count);
    stats[hxclsi_PearsonAbove] = Spread(sums.bothAbove, sums.bothAboveVary).Pearson();
    return stats;
}

} // namespace hx::region
