#pragma once

// Series of lines that show how the distance between two outlines changes along them.

#include "HxRegionLib/measures/reference/separation.h"
#include "interfaces/HxRegionLib/measure_classes.types.h"

namespace hx::region {

struct DistanceLineSettings {
    hxrbDistanceType method = hxrbShortest;
    /// In pixels, and above 0.
    double stepSize = 3;
    /// For hxrbDirectional without `autoAngle`: in degrees, counter-clockwise on the screen.
    double angle = 0;
    bool autoAngle = true;
};

using DistanceLines = std::vector<Separation>;

/// How many whole steps fit into a length. More lines than anyone can use are E_INVALIDARG.
int32_t StepCount(double length, double stepSize);

/// Whether these are one region, which is then measured across.
bool IsSameRegion(const Outline& feature, const Outline& reference);

/// By any method but hxrbDistMap. There may be none.
DistanceLines IncrementalDistanceLines(const Outline& feature, const Outline& reference,
                                       const DistanceLineSettings& settings);

/// Parallel lines from one side of a closed outline to the other.
DistanceLines LinesAcrossRegion(PointSpan outline, double degrees, double stepSize);

} // namespace hx::region
