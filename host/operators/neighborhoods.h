#pragma once

// Operations that look at the pixels around each pixel.

#include "host/images/pixels/plane.h"

namespace hx::host {

/// What the moves of a chamfer distance cost.
struct ChamferCosts {
    int straight;
    int diagonal;
    int knight;
};

/// Fills a 16-bit plane of the same size with the distances to the nearest pixel that has no sample
/// above the threshold. None of them exceeds `limit`, which is also the distance of a pixel that
/// reaches none. Outside the plane is background, or else object.
void MapChamferDistances(const Plane& source, double threshold, ChamferCosts costs,
                         std::uint16_t limit, bool outsideIsBackground, const Plane& distances);

/// Replaces each sample by the least of its channel among the 3 x 3 pixels around it.
void Erode(const Plane& pixels);

} // namespace hx::host
