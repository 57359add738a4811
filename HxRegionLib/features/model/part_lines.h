#pragma once

// Lines that stand for an area, found from the corner pixels of its outline.

#include "HxRegionLib/geometry/feature_measures.h"

#include <array>

namespace hx::region {

/// The two points farthest apart; of several such pairs the first. The one with the smaller x, or
/// else the larger y, comes first. There must be at least two points.
std::array<CHxPoint, 2> LongestChord(PixelSpan outline);

// Angles are in radians, counter-clockwise on the screen.

double ChordAngle(const std::array<CHxPoint, 2>& chord);
double MajorAxisAngle(const Moments& moments);

/// Half-way between the two sides of an outline, with a point for each pixel of its length in the
/// given direction, or across it where that is longer. None for a length of one pixel.
std::vector<CHxPointF> MidLine(PixelSpan outline, double angle);

} // namespace hx::region
