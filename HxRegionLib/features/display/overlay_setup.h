#pragma once

// The overlays that the library makes itself, and the templates in them.

#include "HxRegionLib/features/model/features_data.h"
#include "interfaces/host/graph_overlay.h"

namespace hx::region {

/// The template set with which features are shown unless the client chooses another.
inline constexpr LONG kAutoDisplayTemplates = 1;

/// The options that decide how the user's new ellipses and boxes behave.
inline constexpr hxOptionFlags kDefaultShapeOptions =
    hxofDefaultCircle | hxofDefaultFreeEllipse | hxofDefaultFreeBox | hxofDefaultSquare;

/// A new overlay for these features, below their object in the host's tree. It belongs to the
/// caller. The host may change the name to make it unique.
api::GraphOverlay CreateOverlayByName(IUnknown& features, const CHxFeaturesData& data,
                                      std::u16string_view name);

/// Passes those of the default-shape options that have changed on to a set of templates.
void ApplyDefaultShapes(const api::GraphOverlay& overlay, LONG templateId,
                        const CHxFeaturesData& data, hxOptionFlags changed);

void CopyTemplates(const api::GraphOverlay& source, const api::GraphOverlay& target);

} // namespace hx::region
