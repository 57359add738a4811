#pragma once

// The statistics of pairs of intensities, p1 from the first channel and p2 from the second.

#include "interfaces/HxRegionLib/colocalization.types.h"

#include <array>
#include <cstdint>

namespace hx::region {

/// The channels in which a pixel reaches the threshold, as bits.
enum PixelClass : uint8_t { kAboveNeither = 0, kAbove1 = 1, kAbove2 = 2, kAboveBoth = 3 };

/// What a correlation and a regression line are made of.
struct PairMoments {
    uint64_t count = 0;
    double s1 = 0;
    double s2 = 0;
    double s11 = 0;
    double s22 = 0;
    double s12 = 0;

    void Add(double p1, double p2)
    {
        ++count;
        s1 += p1;
        s2 += p2;
        s11 += p1 * p1;
        s22 += p2 * p2;
        s12 += p1 * p2;
    }
};

/// Whether the values of a channel have differed. A constant channel has no spread, which its sums
/// need not show when its value is not a whole number.
struct PairVariation {
    bool varies1 = false;
    bool varies2 = false;

    bool Both() const { return varies1 && varies2; }

    void Add(double p1, double p2)
    {
        if (!seen_) {
            seen_ = true;
            first1_ = p1;
            first2_ = p2;
        }
        varies1 = varies1 || p1 != first1_;
        varies2 = varies2 || p2 != first2_;
    }

private:
    bool seen_ = false;
    double first1_ = 0;
    double first2_ = 0;
};

struct ColocSums {
    PairMoments all;
    PairMoments bothAbove;
    /// Kept apart from the moments, since a look at the first values of a run mostly settles them.
    PairVariation allVary;
    PairVariation bothAboveVary;
    uint64_t above1 = 0;
    uint64_t above2 = 0;
    /// Each channel summed over the pixels that are above the threshold of the other.
    double sum1WhereAbove2 = 0;
    double sum2WhereAbove1 = 0;

    void Add(double p1, double p2, PixelClass pixel)
    {
        all.Add(p1, p2);
        if (pixel & kAbove1) {
            ++above1;
            sum2WhereAbove1 += p2;
        }
        if (pixel & kAbove2) {
            ++above2;
            sum1WhereAbove2 += p1;
        }
        if (pixel == kAboveBoth)
            bothAbove.Add(p1, p2);
    }
};

/// Indexed by hxColocStatsInd.
using ColocStats = std::array<double, hxclsi_PearsonAbove + 1>;

/// Where a divisor is 0 the statistic is 9999, or 0 if the dividend is 0 too.
ColocStats ColocFinishStats(const ColocSums& sums);

} // namespace hx::region
