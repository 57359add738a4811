#pragma once

// The methods that edit or copy a whole collection: from their arguments to their events.

#include "HxRegionLib/features/features_impl.h"

namespace hx::region {

void ResetCollection(CHxFeaturesImpl& core);

/// Any constant removes the features that are not selected.
void RemoveBySelector(CHxFeaturesImpl& core, const VARIANT& selector);

void MoveCollection(CHxFeaturesImpl& core, CHxPointF delta);

/// Tells whether anything changed.
bool ClipCollection(CHxFeaturesImpl& core, const CHxRect& rect);

/// Without a source, joins the regions that overlap.
void MergeCollection(CHxFeaturesImpl& core, const VARIANT& source);
void MaskOffCollection(CHxFeaturesImpl& core, const VARIANT& source);
void IntersectCollection(CHxFeaturesImpl& core, const VARIANT& source);

/// The border is that of the given regions, or else of the image.
void CleanUpCollection(CHxFeaturesImpl& core, const VARIANT& border, hxRegionBorders sides,
                       LONG minimumSize);

api::Features DuplicateCollection(const CHxFeaturesImpl& core);
api::Features CopyBySelector(const CHxFeaturesImpl& core, const VARIANT& selector,
                             Appearance appearance);

/// The pixels of the image that the argument names; throws kNoParentImage when there is none.
CHxRect RequireImageBounds(const CHxFeaturesImpl& core, const VARIANT& image);

} // namespace hx::region
