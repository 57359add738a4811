#pragma once

// How features lie to each other.

#include "HxRegionLib/features/model/features_data.h"

namespace hx::region {

/// 0, 1, ... up to the last feature.
std::vector<int32_t> AllIndices(const CHxFeaturesData& data);

/// Positions within `indices`, by rows and then by columns of the features' top left corners, or
/// for any other ordering of their centres.
std::vector<int32_t> OrderByPosition(const CHxFeaturesData& data, hxPositionOrdering ordering,
                                     std::span<const int32_t> indices);

/// The features that share a pixel with another, from the top down. None in union form.
std::vector<int32_t> FindOverlapping(const CHxFeaturesData& data);

/// The features that share a pixel with the list, or with hxofFullCoverageIntersectionTest lie in
/// it, in ascending order.
std::vector<int32_t> FeaturesHitBy(const CHxFeaturesData& data, const CHxScanList& list);

// CHxFeaturesData keeps the results of these two; prefer EnclosingFeatures and HoleOwners.

std::vector<int32_t> FindEnclosingFeatures(const CHxFeaturesData& data);

/// A hole that no feature borders on goes to feature 0.
std::vector<int32_t> FindHoleOwners(const CHxFeaturesData& data, const CHxScanList& holes);

} // namespace hx::region
