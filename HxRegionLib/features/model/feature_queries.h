#pragma once

// What can be read from features without changing them.

#include "HxRegionLib/features/model/features_data.h"
#include "HxRegionLib/geometry/polyline.h"

namespace hx::region {

/// The family alone for an index that names no feature, and for an empty feature.
hxFeaturesType FeatureType(const CHxFeaturesData& data, int32_t index);

/// What all features have in common.
hxFeaturesType CollectionType(const CHxFeaturesData& data);

// Bounds are empty where there is no geometry.

CHxRectF FeatureBoundsF(const CHxFeaturesData& data, int32_t index);
CHxRect FeatureBounds(const CHxFeaturesData& data, int32_t index);
std::vector<CHxRect> AllFeatureBounds(const CHxFeaturesData& data);
CHxRectF CollectionBoundsF(const CHxFeaturesData& data);
CHxRect CollectionBounds(const CHxFeaturesData& data);

/// How far the features reach as a mask: over the whole image while they are reset or inverted.
CHxRect MaskBounds(const CHxFeaturesData& data);

/// The positions of all features of a points collection.
std::vector<CHxPointF> AllPoints(const CHxFeaturesData& data);

bool ContainsPoint(const CHxFeaturesData& data, int32_t index, CHxPointF p);

/// The first feature that contains the point, or kNoFeature.
int32_t FeatureFromPoint(const CHxFeaturesData& data, CHxPointF p);

uint32_t FeatureSignature(const CHxFeaturesData& data, int32_t index);
uint32_t CollectionSignature(const CHxFeaturesData& data);

// For these two, an index that names no feature is E_FAIL.

/// The way along a feature to one of its vertices, and from there straight to `target`.
double DistanceAlongFeature(const CHxFeaturesData& data, int32_t index, int32_t vertex,
                            CHxPointF target, Scale scale);

/// None for a distance of 0 along an outline.
std::optional<PolylineWalk> PointAtDistance(const CHxFeaturesData& data, int32_t index,
                                            double distance, Scale scale);

struct ClosestFeature {
    int32_t index = kNoFeature;
    PolylineHit hit;
    /// The point is on the feature or, for a region, inside it.
    bool direct = false;
};

/// Of the candidates, the first whose outline is nearest. None in union form.
std::optional<ClosestFeature> ClosestFeaturePoint(const CHxFeaturesData& data, CHxPointF p,
                                                  std::span<const int32_t> candidates, Scale scale);

} // namespace hx::region
