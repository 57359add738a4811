#pragma once

#include "interfaces/host/item.h"
#include "platform/automation/variant.h"

#include <span>

namespace hx::host {

/// The element type of an array of the host's type. Throws hxheWrongType when there is none.
VARTYPE ElementTypeOf(hxValueType type);

/// The rows of an array (its slowest dimension) with the given indices, which count from 0.
Variant PickRows(const VARIANT& array, std::span<const LONG> indices);

/// One row of an array: a single value when the array has one dimension.
Variant PickRow(const VARIANT& array, LONG index);

} // namespace hx::host
