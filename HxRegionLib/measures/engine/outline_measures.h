#pragma once

// Measures of the polygon through the vertices of a region's outline. Smoothed and turned vertices
// are floats like any others, and the last digits of published results depend on that.

#include "HxRegionLib/measures/engine/pixel_calibration.h"

namespace hx::region {

/// What an outline was made from.
enum class OutlineSource { Drawn, Pixels, PixelTiles };

struct PolygonMeasures {
    double perimeter = 0;
    double perimeterInPixels = 0;
    double areaInPixels = 0;
    bool clockwise = false;
};

/// The perimeter of pixels is taken along a smoothed outline, unless that has very few vertices.
PolygonMeasures MeasurePolygon(PointSpan outline, OutlineSource source, Scale pixelSize);

double ConvexPerimeter(PointSpan outline, Scale pixelSize);

/// At most 1, and exactly that for a convex outline.
double PerimeterRatio(double convexPerimeter, double perimeter);

/// Replaces each point by the mean of itself and its adjacent neighbours, which takes the stairs
/// out of a path. The ends of an open one stay where they are.
std::vector<CHxPointF> SmoothedPath(PointSpan path, Closure closure);

/// An outline in calibrated units, and the point that it is turned about.
struct CalibratedOutline {
    PointSpan points;
    CHxPointF centroid;
};

struct Extents {
    double length = 0;
    double width = 0;
};

/// The longer and the shorter side of the box around the outline after a clockwise turn.
Extents MeasureExtents(const CalibratedOutline& outline, double radians);

/// A distance that is taken in many directions.
struct AngularMeasures {
    double min = 0;
    double max = 0;
    double mean = 0;
    std::vector<double> byAngle = {};
};

/// The distances between parallel tangents, in an even number of directions over half a turn. The
/// first is the height.
AngularMeasures MeasureCalipers(const CalibratedOutline& outline, int32_t angleCount);

} // namespace hx::region
