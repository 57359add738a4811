#pragma once

// What the user does to graphic objects, applied to the features. Each function fires the
// collection's events, with flags that tell an edit, a drag and an unfinished creation apart.

#include "HxRegionLib/features/display/feature_display.h"

namespace hx::region {

/// Makes a new feature of an object drawn with one of the auto-display templates; tells whether it
/// did. With `fromEvent`, an object that became a feature while being drawn is announced again.
bool OnGraphObjCreated(FeatureDisplay& display, const api::GraphOverlay& overlay,
                       const api::GraphObj& object, bool fromEvent);

/// Only features with hxfsfTrackDragging follow an object while it is dragged.
void OnGraphObjChanged(FeatureDisplay& display, const api::GraphOverlay& overlay,
                       const api::GraphObj& object, bool dragging);

/// Removes the feature too, and its other objects.
void OnGraphObjRemoved(FeatureDisplay& display, const api::GraphObj& object);

} // namespace hx::region
