#pragma once

// Operations between two collections, which may be one and the same.
//
// In union form they work on pixels, and the source may be of any family. In record form they work
// on whole features: two are the same when they have the same identifier or the same points.

#include "HxRegionLib/features/model/features_data.h"

namespace hx::region {

/// Whether copies are shown as their originals look, or as any new feature does.
enum class Appearance { Default, Copied };

/// Replaces the features by the flagged ones of the source, or by all, and shows them.
void CopyFeatures(CHxFeaturesData& data, const CHxFeaturesData& source,
                  const FeatureFlags* selection, hxOptionFlags keptOptions, Appearance appearance);

/// Appends the source's features. Unless duplicates are to be kept they bring their identifiers
/// along, and the features that they repeat are removed first.
void Merge(CHxFeaturesData& data, const CHxFeaturesData& source);

// These tell whether anything changed.

bool MaskOff(CHxFeaturesData& data, const CHxFeaturesData& source);
bool Intersect(CHxFeaturesData& data, const CHxFeaturesData& source);

/// Replaces the regions that overlap by the connected parts of their pixels, at the end.
bool MergeOverlapping(CHxFeaturesData& data);

} // namespace hx::region
