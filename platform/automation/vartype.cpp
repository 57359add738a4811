/*
 * Gives the storage width of a base type, so flags must be stripped with BaseType first: VT_ARRAY
 * | VT_I4 is 0x2003, matches no case and yields 0.
 */
#include "platform/automation/vartype.h"

#include "platform/automation/variant.h"

namespace hx {

std::size_t ValueSize(VARTYPE baseType)
{
    switch (baseType) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
        return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
        return 8;
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN:
    case VT_VOID:
    case VT_PTR:
    case VT_INT_PTR:
    case VT_UINT_PTR:
        // Pointer-sized, so these widths follow the platform the code is built for.
        return sizeof(void*);
    case VT_DECIMAL:
        return 16;
    case VT_VARIANT:
        return sizeof(VARIANT);
    default:
        return 0;
    }
}

} // namespace hx
