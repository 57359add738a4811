#pragma once

#include "platform/automation/vartype.h"

namespace hx::imagesets {

/// Whether a VARIANT's type is `type`, itself or by reference.
constexpr bool IsVarTypeIgnoringByRef(const VARTYPE* vartype, VARTYPE type)
{
    return vartype && (*vartype & ~VT_BYREF) == type;
}

} // namespace hx::imagesets
