#pragma once

#include "HxRegionLib/profiles/profile.h"
#include "interfaces/HxRegionLib/profile_edges.types.h"

namespace hx::region {

/// The weighting flags that bear on the weights.
inline constexpr hxProfileEdgesWeightingFlags kMatchFlags =
    hxpewfPointsForSameSize | hxpewfPointsForSameOffset;

struct WeightingSettings {
    hxProfileEdgeFindingMethod method = hxpefmPeaks;
    std::vector<double> weights = {0.6, 0.8, 1.0, 0.8, 0.6};
    std::vector<double> pattern = {0, 0, 0.25, 0.5, 0.75, 1.0, 1.0};
    int32_t matchLength = 5;
    /// Both in percent.
    double hotspot = 50;
    double sizeWeighting = 50;
    hxProfileEdgesWeightingFlags flags = hxpewfNoWeightingFlags;
    int32_t backgroundLength = 0;

    /// `matchLength`; throws E_OUTOFMEMORY when that is absurd.
    size_t CheckedMatchLength() const;
};

/// The place in a kernel that lines up with the sample being weighted.
struct Hotspot {
    Hotspot(double percent, size_t kernelLength);

    int32_t index;
    double fraction;
};

/// Turns profiles into weighted profiles, whose peaks are the candidates for edges.
class EdgeWeighting {
public:
    /// `range` is that of all the profiles that will be weighted.
    EdgeWeighting(const WeightingSettings& settings, ProfileRange range, Closure closure);

    /// The weight of a perfect edge: the scale of absolute thresholds and of qualities.
    double MaxWeight() const;
    /// How far past its sample an edge lies, in samples.
    double HotspotFraction() const { return hotspot_.fraction; }

    /// A weight for each value; all 0 for a profile that is shorter than the kernel.
    std::vector<double> Apply(ProfileSpan values) const;

private:
    bool IsDerivative() const;
    bool SubtractsBackground() const { return backgroundLength_ > kernel_.size(); }
    void Convolve(ProfileSpan values, std::span<double> weights) const;
    void Correlate(ProfileSpan values, std::span<double> weights) const;
    double SizeAdjusted(double correlation, double windowDeviation, double kernelDeviation) const;

    hxProfileEdgeFindingMethod method_;
    std::vector<double> kernel_;
    Hotspot hotspot_;
    size_t backgroundLength_;
    ProfileRange range_;
    Closure closure_;

    // For the methods that correlate. A factor of 0 leaves its comparison out.
    double sizeWeighting_;
    double sameSizeFactor_ = 0;
    double sameOffsetFactor_ = 0;
};

} // namespace hx::region
