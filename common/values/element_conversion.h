#pragma once

#include "platform/automation/vartype.h"

namespace HXU {

/// True for the element types that ConvertElements reads and writes.
bool IsConvertibleNumber(VARTYPE type);

/// Converts numbers as the machine does: fractions are dropped, integers keep their low bits, and
/// nothing is rounded or clamped. VT_I1 counts as unsigned, and widths are those of VarTypeSize.
/// The two runs must not overlap. Throws DISP_E_BADVARTYPE for any other kind of element.
void ConvertElements(VARTYPE sourceType, const void* source, VARTYPE targetType, void* target,
                     std::size_t count);

} // namespace HXU
