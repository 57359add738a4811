/*
 * Builds an HxRegions object of equal hexagons, a hundred to a row. Each is 16 wide and 14 high
 * and the grid step is 20, which leaves gaps between them.
 */
#pragma once

#include "common/values/arrays.h"
#include "interfaces/HxRegionLib/features.h"
#include "interfaces/host/engine.h"

namespace hx::bench {

/// Hexagons on a grid.
inline api::Features Polygons(const api::Engine& engine, LONG count)
{
    const auto regions = engine.CreateObject(u"HxRegions").As<api::Features>();
    for (LONG i = 0; i < count; ++i) {
        // Feature 205 starts at x = 100, y = 40.
        const float x = 20.0f * (i % 100);
        const float y = 20.0f * (i / 100);
        regions.SetFeaturePoints(i, HXU::MakeArray({x + 4, y, x + 12, y, x + 16, y + 7, x + 12,
                                                    y + 14, x + 4, y + 14, x, y + 7}));
    }
    return regions;
}

} // namespace hx::bench
