#pragma once

// Where lines and segments meet.

#include "HxRegionLib/geometry/primitives.h"

#include <optional>

namespace hx::region {

enum class SegmentRelation {
    Parallel,        ///< On different lines.
    CollinearApart,  ///< On one line, without a common point.
    CrossingOutside, ///< Their lines cross beyond an end of at least one of them.
    Crossing,        ///< They cross or touch.
    CollinearOverlapping
};

struct SegmentMeeting {
    SegmentRelation relation = SegmentRelation::Parallel;

    /// The crossing of the lines, or the left end of an overlap; of an upright one, the top.
    CHxPointF point;

    /// Where the crossing lies along the first and the second segment, from 0 to 1 inside them.
    double t = 0;
    double u = 0;
};

/// How the segment p-q and the segment r-s lie to each other.
SegmentMeeting SegmentIntersection(CHxPointF p, CHxPointF q, CHxPointF r, CHxPointF s);

/// The point at which two segments cross; parallel ones never do.
std::optional<CHxPointF> SegmentsIntersect(CHxPointF a0, CHxPointF a1, CHxPointF b0, CHxPointF b1);

/// The crossing of the unbounded lines through a0, a1 and through b0, b1; none when parallel.
std::optional<CHxPointF> LineIntersection(CHxPointF a0, CHxPointF a1, CHxPointF b0, CHxPointF b1);

// Where a line through `p` meets the segment a-b. If it runs along it, the nearer end.

std::optional<CHxPointF> HorizontalCut(CHxPointF p, CHxPointF a, CHxPointF b);
std::optional<CHxPointF> VerticalCut(CHxPointF p, CHxPointF a, CHxPointF b);

/// The direction is counter-clockwise from the x axis.
std::optional<CHxPointF> SegmentPointAlongDirection(double degrees, CHxPointF p, CHxPointF a,
                                                    CHxPointF b);

} // namespace hx::region
