#pragma once

// The shapes that a region can have, and the outlines that stand for them.

#include "HxRegionLib/geometry/arc.h"

namespace hx::region {

struct Box {
    CHxRectF rect;      ///< Before the rotation.
    double degrees = 0; ///< About the centre of `rect`, counter-clockwise on the screen.

    /// The whole axes of the ellipse that rounds the corners.
    std::optional<CHxPointF> corner = {};

    bool IsSquare() const { return rect.right - rect.left == rect.bottom - rect.top; }
};

/// A number of points to generate, from a size that came from outside. One that is negative, not
/// finite or too large to hold is E_INVALIDARG.
int32_t PointCountFrom(double count);

/// About two points per pixel of its axes, and at least 32.
int32_t EllipsePointCount(const Ellipse& ellipse);

/// Clockwise on the screen. An ellipse with an axis of 0 gives a line, or a single point.
std::vector<CHxPointF> ShapePoints(const Ellipse& ellipse);
std::vector<CHxPointF> ShapePoints(const Box& box);

} // namespace hx::region
