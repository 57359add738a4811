#pragma once

// Objects that are made through the host, in the host that `owner` belongs to.

#include "interfaces/HxRegionLib/feature_types.types.h"
#include "interfaces/host/engine.h"

namespace hx::region {

/// Throws E_POINTER when there is none.
api::Engine RequireHostEngine(IUnknown* owner);

/// The class of the collections of a family, or for hxftGraphOverlay that of overlays.
std::u16string_view ProgIdOf(hxFeaturesType family);

/// A new object that belongs to the caller. Its item is under the owner's, if that has one.
api::Unknown CreateObjectUnder(IUnknown* owner, std::u16string_view className);

} // namespace hx::region
