#pragma once

// Asking the host for the measurements of a collection. It creates those that do not exist yet.

#include "interfaces/host/item.h"

#include <vector>

namespace hx::region {

/// The names or the identifiers, as VT_BSTR or VT_I4, in an argument that is one or an array.
std::vector<Variant> MeasureKeysOf(const VARIANT& argument);

/// The item of the measurement with this name or identifier. An unknown name gives null, whereas an
/// unknown identifier fails.
api::ObjMgrItem LookupMeasure(const api::ObjMgrItem& collection, const Variant& key);

/// The items of all built-in and user measurements that apply where the collection stands.
std::vector<api::ObjMgrItem> LookupAllMeasures(const api::ObjMgrItem& collection);

} // namespace hx::region
