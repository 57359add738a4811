#pragma once

#include "interfaces/HxRegionLib/displayed_objects.h"

namespace hx::region {

class FeatureDisplay;

/// A new HxDisplayedObjects, filled as the arguments of IHxFeatures::DisplayedObjects say. It keeps
/// the features alive.
api::DisplayedObjects MakeDisplayedObjects(FeatureDisplay& display, const VARIANT& selector,
                                           const VARIANT& overlay, const VARIANT& templateIds,
                                           hxDisplayedObjectsFlags flags);

} // namespace hx::region
