#pragma once

// Where the samples of a profile lie, and which positions are averaged for each.

#include "HxRegionLib/geometry/primitives.h"
#include "interfaces/HxRegionLib/line_profiles.types.h"

namespace hx::region {

struct SamplingSettings {
    hxLineProfilesSampleModes mode = hxlpsmFixedSampleLength;
    int32_t sampleCount = 64;
    /// In the unit of `scale`.
    double sampleLength = 1;
    /// In pixels.
    double width = 1;
    Scale scale = {};
};

struct SamplePositions {
    /// The length of a whole sample, and that of the last one.
    double sampleLength = 0;
    double lastSampleLength = 0;

    /// About a pixel apart along and across the feature, sample after sample. Those that lie off
    /// the image are left out.
    std::vector<CHxPointF> points;
    std::vector<int32_t> pointsPerSample;
    CHxRectF bounds;

    /// The start and the middle of each sample, and then the end of a feature that has a length.
    std::vector<CHxPointF> markers;
};

/// Throws E_OUTOFMEMORY for settings that would give an absurd number of points.
SamplePositions PlaceSamples(PointSpan vertices, Closure closure, const SamplingSettings& settings,
                             const CHxRect& image);

/// Appends the mean of each sample, given a value for each point; 0 for a sample without points.
void AverageSamples(const SamplePositions& positions, std::span<const double> pointValues,
                    std::vector<double>& means);

} // namespace hx::region
