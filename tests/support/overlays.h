#pragma once

// Graphic objects in tests. The calls that change an object stand in for a user's edits.

#include "common/values/point_rect.h"
#include "interfaces/host/graph_object.h"
#include "interfaces/host/graph_overlay.h"
#include "interfaces/host/graph_shapes.h"

#include <vector>

namespace hx::test {

using Positions = std::vector<HXU::tCHxPoint<float>>;

/// Draws an object and finishes it. The positions are a polygon's vertices, opposite corners of a
/// rectangle or an ellipse, or else the handles.
api::GraphObj Draw(const api::GraphOverlay& overlay, std::u16string_view className,
                   const Positions& positions, LONG templateId = 1);

/// The positions that Draw takes, as the object has them now.
Positions PositionsOf(const api::GraphObj& object);

/// The objects of an overlay, an enumerator or any other collection; they may be null.
std::vector<api::GraphObj> ObjectsOf(const api::Unknown& collection);

} // namespace hx::test
