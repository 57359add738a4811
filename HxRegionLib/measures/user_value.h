#pragma once

// A script's result is checked against what the script has said that it would give.

#include "HxRegionLib/measures/descriptor.h"
#include "platform/automation/variant.h"

#include <span>

namespace hx::region {

/// Throws kResultTypeMismatch unless the value is a collection of the given kind.
void CheckUserFeatures(const Variant& value, hxMeasurementResultType type);

/// Throws kResultTypeMismatch or kResultShapeMismatch. Rows whose length varies come as an array of
/// VARIANTs; one that is missing is replaced by an empty array.
void CheckUserNumbers(Variant& value, VARTYPE type, std::span<const LONG> shape);

} // namespace hx::region
