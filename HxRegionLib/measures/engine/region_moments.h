#pragma once

// What follows from the pixels of a region alone, without its outline.

#include "HxRegionLib/geometry/feature_measures.h"
#include "HxRegionLib/measures/engine/pixel_calibration.h"

namespace hx::region {

class CHxFeaturesData;

/// The pixels of one region, in whichever form the collection keeps them.
RunRows RegionRows(const CHxFeaturesData& regions, int32_t index);

Moments MomentsOf(const RunRows& region);

struct EllipseAxes {
    /// Whole lengths, not half ones.
    double major = 0;
    double minor = 0;
    /// The direction of the major axis, clockwise on the screen from the rows of the image.
    double radians = 0;
};

/// The ellipse that has the same second moments, in calibrated units. All 0 without pixels.
EllipseAxes EquivalentEllipse(const Moments& moments, const PixelCalibration& calibration = {});

/// The length of the chain through the centres of the boundary pixels, those around holes included.
/// Where two pixels touch only at a corner, 8-connected ones are joined there and back.
double PixelPerimeter(const RunRows& region, const PixelCalibration& calibration, bool connect8);

/// For each area, how many objects of the typical size it stands for; all 0 if there is none.
std::vector<double> RelativeSizes(std::span<const double> areas);

} // namespace hx::region
