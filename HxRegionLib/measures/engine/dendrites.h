#pragma once

#include "HxRegionLib/geometry/primitives.h"

namespace hx::region {

/// The branches of a region that are one pixel wide.
struct Dendrites {
    int32_t endPoints = 0;
    /// From each tip to where its branch widens or forks. A mere line is one branch with two tips.
    std::vector<double> lengths = {};
};

/// `chain` is the boundary without gaps, which goes out and back along such a branch.
Dendrites MeasureDendrites(PixelSpan chain, Scale pixelSize);

} // namespace hx::region
