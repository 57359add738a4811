#pragma once

#include "interfaces/HxRegionLib/measure_types.types.h"
#include "interfaces/host/item.h"

namespace hx::region {

/// Whether the item stands where `allowed` demands. A value that names no place demands nothing.
bool HasAllowedParent(const api::ObjMgrItem& item, hxMeasurementParent allowed);

/// The most exact description of where the item stands.
hxMeasurementParent ParentKind(const api::ObjMgrItem& item);

} // namespace hx::region
