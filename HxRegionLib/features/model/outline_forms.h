#pragma once

#include "HxRegionLib/features/model/features_data.h"

namespace hx::region {

/// A derived outline of one feature, or of all points of a points collection.
struct OutlineRequest {
    int32_t index = 0;
    hxOutlineType type = hxotNoGaps;
    /// The filter size, the number of points or their spacing.
    double value = 0;
    hxGetFeaturePointsExFlags flags = gfpxDefault;
    /// What a pixel measures, for resampling.
    CHxPointD scale{1, 1};

    bool operator==(const OutlineRequest&) const = default;
};

std::vector<CHxPointF> GetOutlinePointsEx(const CHxFeaturesData& data,
                                          const OutlineRequest& request);

/// Keeps the last outline of a collection: callers ask first for its size and then for its points.
class OutlineCache {
public:
    PointSpan Get(const CHxFeaturesData& data, const OutlineRequest& request);

private:
    std::optional<OutlineRequest> request_;
    uint64_t revision_ = 0;
    std::vector<CHxPointF> points_;
};

} // namespace hx::region
