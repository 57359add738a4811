#pragma once

// Edits that go over all the features of a collection.

#include "HxRegionLib/features/model/features_data.h"

namespace hx::region {

/// One flag for each feature, set for those listed.
FeatureFlags FlagsOf(const CHxFeaturesData& data, std::span<const int32_t> indices);

/// One flag for each feature, set for those that are selected, or for those that are not.
FeatureFlags FlagsBySelection(const CHxFeaturesData& data, bool selected);

/// Cuts the features to the rectangle and removes those outside. Tells whether anything changed.
bool ClipFeatures(CHxFeaturesData& data, const CHxRect& rect);

/// Removes the features that reach the given sides of an area, and those whose area, length or
/// weight is below `minimumSize`.
Removal CleanUpBordersAndNoise(CHxFeaturesData& data, const CHxScanList& area,
                               hxRegionBorders borders, int32_t minimumSize);

void FilterOutlines(CHxFeaturesData& data, int32_t filterSize);

/// Returns the number of holes. Regions in record form have holes only if they are sets of pixels.
int32_t FillHoles(CHxFeaturesData& data);

/// Adds pixels to the regions, which then are the connected parts of all their pixels. Tells
/// whether any was new.
bool FillWith(CHxFeaturesData& data, const CHxScanList& pixels);

struct RegionCut {
    /// The pixels to remove. Without them, regions are cut at their necks.
    const CHxScanList* lines = nullptr;
    /// The limit for such a cut; 0 or less for none.
    int32_t longestCut = -1;
};

/// Cuts the flagged regions. The first piece of each keeps its index and the others are appended.
/// Returns the number of regions that were cut, which in union form is at most 1.
int32_t SplitRegion(CHxFeaturesData& data, const FeatureFlags& selection, const RegionCut& cut);

} // namespace hx::region
