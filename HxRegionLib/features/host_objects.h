#pragma once

// Objects that are made through the host, in the host that `owner` belongs to.

#include "interfaces/HxRegionLib/feature_types.types.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/item.h"

#include <optional>

namespace hx::region {

/// Throws E_POINTER when there is none.
api::Engine RequireHostEngine(IUnknown* owner);

/// What the host makes of the first of these names that it does not refuse: one that, after the
/// prefix, is free among the parent's children.
std::optional<std::u16string> FreeHostName(const api::Engine& engine,
                                           std::initializer_list<std::u16string_view> offers,
                                           const api::ObjMgrItem& parent,
                                           std::u16string_view prefix = {});

/// The class of the collections of a family, or for hxftGraphOverlay that of overlays.
std::u16string_view ProgIdOf(hxFeaturesType family);

/// A new object that belongs to the caller. Its item is under the owner's, if that has one.
api::Unknown CreateObjectUnder(IUnknown* owner, std::u16string_view className);

} // namespace hx::region
