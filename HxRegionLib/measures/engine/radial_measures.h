#pragma once

// Distances from the centroid of a region to its chain: the boundary pixels in order, without gaps.
// Directions go clockwise on the screen, from straight up.

#include "HxRegionLib/measures/engine/outline_measures.h"
#include "HxRegionLib/measures/engine/region_moments.h"

namespace hx::region {

/// In a list by angle, a direction in which nothing was found.
inline constexpr double kNoDistance = -1;

struct Radii {
    double min = 0;
    double max = 0;
};

/// A very short chain has those of the equivalent ellipse.
Radii MeasureRadii(PixelSpan chain, const Moments& moments, const PixelCalibration& calibration);

/// The mean radius in each of as many sectors as there is room for; a very short chain has none.
void ListRadii(PixelSpan chain, CHxPointD centroid, Scale pixelSize, std::span<double> radii);

/// The chords through the centroid, over half a turn. A short chain has those of the equivalent
/// ellipse, and fewer than three directions give 0.
AngularMeasures MeasureDiameters(PixelSpan chain, const Moments& moments, int32_t angleCount,
                                 const PixelCalibration& calibration);

} // namespace hx::region
