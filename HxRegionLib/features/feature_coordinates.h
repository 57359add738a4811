#pragma once

// Coordinates in and out of a collection, as VARIANTs.
//
// A result goes into the caller's own variable: into an array of floats, doubles, longs or shorts
// if it holds one, and into a new array if it is empty. With none given there is only a count.

#include "HxRegionLib/features/features_impl.h"
#include "HxRegionLib/features/model/outline_forms.h"

namespace hx::region {

/// An array that is too short is replaced. Integers are the outline's pixels, which may be fewer.
LONG ReadFeaturePoints(const CHxFeaturesData& data, LONG index, VARIANT* result);

/// An array that is too short is hxheTooFewElements.
LONG ReadOutline(const CHxFeaturesImpl& core, OutlineCache& cache, OutlineRequest request,
                 VARIANT* result);

void WriteFeaturePoints(CHxFeaturesImpl& core, LONG index, const VARIANT& points);

/// The runs of row `y` within `columns`, or all of them when those are reversed. For a missing
/// result, the most that any row has.
LONG ReadLineSegments(const CHxFeaturesData& data, VARIANT& result, LONG y, Run columns);

CHxRectF BoundingBoxOf(const CHxFeaturesImpl& core, const VARIANT& selector);

/// Announces that a feature has been set, which is new if there were no more than `index` before.
void AnnounceFeatureSet(CHxFeaturesImpl& core, hxRegionLibPropertyIDs id, LONG index,
                        LONG countBefore);

} // namespace hx::region
