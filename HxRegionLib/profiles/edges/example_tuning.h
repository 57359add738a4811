#pragma once

#include "HxRegionLib/profiles/edges/edge_records.h"

namespace hx::region {

/// The settings with which pattern matching finds the examples, and how well it does so.
struct Tuning {
    /// Indexed by hxAdjustPropertiesByExampleResultsIndices.
    std::array<double, hxapberiLastIndex + 1> results = {};
    WeightingSettings weighting = {};
    double threshold = 0;
    /// The level at which the profile was searched for non-edges.
    double searchLevel = 0;
};

/// Learns from the edges of one profile, of which there is at least one, what an edge looks like.
class ExampleTuner {
public:
    struct Examples {
        ProfileSpan values;
        Closure closure;
        ProfileRange range;
        std::span<const ProfileEdge> edges;
    };

    /// The examples must outlive the object. The settings are the present ones.
    ExampleTuner(const Examples& examples, WeightingSettings weighting,
                 const DetectionSettings& detection, hxAdjustPropertiesByExampleFlags flags);

    /// The distances of the examples on flat stretches or, if there are none, of those that fit the
    /// pattern badly. They are to be removed, and the tuning begun again.
    std::vector<double> BadExamples() const;

    Tuning Tune() const;

private:
    /// The values around an edge.
    struct Window {
        std::vector<double> values;
        double mean;
        double deviation;
        /// With the pattern.
        double correlation = 0;
    };
    using Windows = std::vector<Window>;

    bool Has(hxAdjustPropertiesByExampleFlags flag) const;
    static Window MakeWindow(std::vector<double> values);
    Window WindowAt(int32_t sample) const;
    std::vector<double> AverageOfExamples() const;
    void CorrelateWithPattern(Window& window) const;
    bool IsNearExample(int32_t sample) const;

    Windows FindNonEdges(Tuning& tuning) const;
    bool HaveSameSize(const Windows& nonEdges) const;
    bool HaveSameOffset(const Windows& nonEdges) const;
    double SizeWeightingFor(bool sameSize) const;
    void ChooseThreshold(Tuning& tuning) const;

    Examples examples_;
    WeightingSettings weighting_;
    DetectionSettings detection_;
    hxAdjustPropertiesByExampleFlags flags_;
    /// One for each example.
    Windows windows_;
    Window pattern_;
};

} // namespace hx::region
