#pragma once

// The pixels of several features as one scan list.

#include "HxRegionLib/features/model/features_data.h"

namespace hx::region {

/// Each feature is merged in by exclusive or if it or the collection asks for that, and otherwise
/// by union. Lines are drawn with the given connectivity, which the list has too.
CHxScanList MakeFeaturesScanList(const CHxFeaturesData& data, std::span<const int32_t> indices,
                                 bool connect8);

/// The same for all features, and cut to the image if the collection asks for that.
/// CHxFeaturesData::GetScanList keeps this result; prefer that.
CHxScanList ScanListOfRecords(const CHxFeaturesData& data);

/// The pixels for a mask of the listed features, or of all. The flags may invert it, and overrule
/// the connectivity and the way of merging.
CHxScanList FeatureMaskScanList(const CHxFeaturesData& data,
                                std::optional<std::span<const int32_t>> indices,
                                hxFeatureMaskFlags flags);

/// The pixels of `area` that are not in the list. An empty area leaves the list as it is.
CHxScanList Inverted(const CHxScanList& list, const CHxRect& area);

/// The same pixels as connected areas, whatever kind of features they came from.
CHxScanList AsRegions(CHxScanList list, bool connect8);

} // namespace hx::region
