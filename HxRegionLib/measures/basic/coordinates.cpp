/*
 * Writes points out as a flat run of numbers: (1, 2) and (3, 4) give 1, 2, 3, 4 with Both and 2, 4
 * with Y.
 */
#include "HxRegionLib/measures/basic/coordinates.h"

namespace hx::region {

void StoreCoordinates(PointSpan points, Coordinates which, std::span<double> values)
{
    auto next = values.begin();
    for (const CHxPointF point : points) {
        if (which != Coordinates::Y)
            *next++ = point.x;
        if (which != Coordinates::X)
            *next++ = point.y;
    }
}

} // namespace hx::region
