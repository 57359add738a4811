#pragma once

// The geometry of features as that of the host's graphic objects, and back.

#include "HxRegionLib/features/model/features_data.h"
#include "interfaces/host/graph_object.h"

namespace hx::region {

/// The class of graphic object that shows a feature of this type. Only a bitmap can show holes.
std::u16string_view GraphObjClassForFeatureType(hxFeaturesType type, bool allowBitmap);

/// The same for a feature, under the options of its collection.
std::u16string_view GraphObjClassFor(const CHxFeaturesData& data, int32_t index);

/// Gives the object the geometry of the feature.
void WriteGeometry(const CHxFeaturesData& data, int32_t index, const api::GraphObj& object);

/// Gives the feature the geometry of the object; the index Count appends one. False, with nothing
/// changed, when no feature of this family has such a shape.
bool ReadGeometry(CHxFeaturesData& data, int32_t index, const api::GraphObj& object);

} // namespace hx::region
