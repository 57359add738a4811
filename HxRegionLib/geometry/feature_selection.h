#pragma once

// Picking features out of a scan list.

#include "HxRegionLib/geometry/scan_list.h"

#include <functional>

namespace hx::region {

/// The flagged features as a list of their own, renumbered in the order of their labels.
CHxScanList ExtractFeatures(const CHxScanList& list, const FeatureFlags& keep);

/// One feature as a list of its own, with the label 0. No such label is E_INVALIDARG.
CHxScanList ExtractFeature(const CHxScanList& list, int32_t label);

/// Every feature as a list of its own, in label order.
std::vector<CHxScanList> SplitIntoFeatureLists(const CHxScanList& list);

/// Is handed a feature's label and its list as ExtractFeature makes it.
using FeatureListSink = std::function<void(int32_t, CHxScanList)>;

/// Hands every feature to `take` as a list of its own, each as soon as a pass in raster order has
/// reached its last row. Building or keeping the lists of all features at once would mean having
/// their runs read from memory once more.
void ForEachFeatureList(const CHxScanList& list, const FeatureListSink& take);

/// Removes the flagged features; the others keep their order.
void RemoveFeatures(CHxScanList& list, const FeatureFlags& remove);
void RemoveFeature(CHxScanList& list, int32_t label);

/// Which features count as noise, or as cut off by the edge of the field of view.
struct ExclusionCriteria {
    /// Features that reach these sides (bits of Side) of the area of interest are excluded.
    uint32_t borders = 0;

    /// Of any shape. Without one, the bounds of the list itself are the border.
    const CHxScanList* areaOfInterest = nullptr;

    uint64_t minimumArea = 0;
    uint64_t maximumArea = 0; ///< 0 for no limit.
};

/// A feature is counted once, and the border comes before the area limits.
struct Exclusions {
    FeatureFlags flags; ///< Empty when the criteria ask for nothing.
    uint32_t tooSmall = 0;
    uint32_t tooLarge = 0;
    uint32_t onBorder = 0;

    uint32_t Count() const { return tooSmall + tooLarge + onBorder; }
};

Exclusions FindExclusions(const CHxScanList& list, const ExclusionCriteria& criteria);

/// Finds the features to exclude and removes them.
Exclusions FilterFeatures(CHxScanList& list, const ExclusionCriteria& criteria);

} // namespace hx::region
