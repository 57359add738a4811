/*
 * Describes element types and decides which can be read as each other without conversion. The
 * table `kRecords` gives each extended code its component type, count and family, and the
 * functions for layouts and ratios work from it. Comparisons go through `NormalizeIntegerType`, so
 * signed and unsigned integers of one width count as the same.
 */
#include "common/values/element_type.h"

#include <array>

namespace HXU {
namespace {

/// Records of one family and component type can be regrouped as each other.
enum class Family { Planar, Spatial, Matrix, Transform };

struct RecordLayout {
    Components components;
    Family family;
};

// The rows must keep the order of `ExtendedType`, because a code's distance from `kLongPoint` is
// its index. Integer components are given as signed types, which is what normalized types are
// compared with.
constexpr std::array<RecordLayout, kAffineTransform - kLongPoint + 1> kRecords = {{
    {{VT_I4, 2}, Family::Planar},
    {{VT_R4, 2}, Family::Planar},
    {{VT_R8, 2}, Family::Planar},
    {{VT_I4, 4}, Family::Planar},
    {{VT_R4, 4}, Family::Planar},
    {{VT_R8, 4}, Family::Planar},
    {{VT_I4, 2}, Family::Planar},
    {{VT_R4, 2}, Family::Planar},
    {{VT_R8, 2}, Family::Planar},
    {{VT_R8, 16}, Family::Matrix},
    {{VT_I4, 3}, Family::Spatial},
    {{VT_R4, 3}, Family::Spatial},
    {{VT_R8, 3}, Family::Spatial},
    {{VT_I4, 6}, Family::Spatial},
    {{VT_R4, 6}, Family::Spatial},
    {{VT_R8, 6}, Family::Spatial},
    {{VT_R8, 4}, Family::Transform},
}};

// Does not check the range, so callers must make sure that the type is extended.
const RecordLayout& LayoutOf(VARTYPE extendedType)
{
    return kRecords[hx::BaseType(extendedType) - kLongPoint];
}

} // namespace

// The inverse of `TypeOfRecordGuid`. `kLongRect` lies 3 past `kLongPoint`, so the first field
// grows by 3.
GUID RecordGuidOfType(VARTYPE type)
{
    hx::Require(IsExtendedType(type), E_INVALIDARG);
    GUID guid = kFirstRecordGuid;
    guid.Data1 += hx::BaseType(type) - kLongPoint;
    return guid;
}

Components ComponentsOf(VARTYPE type)
{
    return IsExtendedType(type) ? LayoutOf(type).components : Components{hx::BaseType(type), 1};
}

VARTYPE TypeOfRecordLayout(Components layout)
{
    // The lowest code wins where layouts coincide: two VT_I4 give `kLongPoint` rather than
    // `kLongRange`, and four VT_R8 give `kDoubleRect` rather than `kAffineTransform`. Sixteen
    // VT_R8 match only the matrix, which is excluded, and so give VT_RECORD.
    for (VARTYPE type = kLongPoint; type <= kAffineTransform; ++type) {
        const auto& [components, family] = LayoutOf(type);
        if (components.type == NormalizeIntegerType(layout.type) &&
            components.count == layout.count && family != Family::Matrix)
            return type;
    }
    return VT_RECORD;
}

std::size_t VarTypeSize(VARTYPE type)
{
    const VARTYPE base = hx::BaseType(type);
    return base == VT_INT || base == VT_UINT ? sizeof(void*) : hx::ValueSize(base);
}

VARTYPE NormalizeIntegerType(VARTYPE type)
{
    // Expects a type without flags; one with VT_ARRAY or VT_BYREF set would come back unchanged.
    switch (type) {
    case VT_UI1:
        return VT_I1;
    case VT_UI2:
        return VT_I2;
    case VT_UI4:
        return VT_I4;
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_VOID:
    case VT_PTR:
    case VT_INT_PTR:
    case VT_UINT_PTR:
        return VT_I8;
    default:
        return type;
    }
}

VARTYPE VarTypeForComponent(std::size_t bytes, bool isFloat, bool isUnsigned)
{
    if (isFloat) {
        hx::Require(bytes == 4 || bytes == 8, E_INVALIDARG);
        return bytes == 4 ? VT_R4 : VT_R8;
    }
    switch (bytes) {
    // Single bytes are VT_UI1 whatever `isUnsigned` says.
    case 1:
        return VT_UI1;
    case 2:
        return isUnsigned ? VT_UI2 : VT_I2;
    case 4:
        return isUnsigned ? VT_UI4 : VT_I4;
    case 8:
        return isUnsigned ? VT_UI8 : VT_I8;
    default:
        hx::Throw(E_INVALIDARG);
    }
}

// `kDoubleRect` read as VT_R8 gives 4, and VT_R8 read as `kDoubleRect` gives -4.
int CompatibilityRatio(VARTYPE source, VARTYPE requested)
{
    source = NormalizeIntegerType(hx::BaseType(source));
    requested = NormalizeIntegerType(hx::BaseType(requested));
    const auto isDouble = [](VARTYPE type) { return type == VT_R8 || type == VT_DATE; };
    if (source == requested || (isDouble(source) && isDouble(requested)))
        return 1;

    const Components from = ComponentsOf(source);
    const Components to = ComponentsOf(requested);
    if (from.type != to.type)
        return 0;
    // Loose numbers may be grouped into any record of their type, but records only within their
    // family. A `kLongBox` is therefore not three `kLongPoint`, though 6 is divisible by 2.
    if (IsExtendedType(source) && IsExtendedType(requested) &&
        LayoutOf(source).family != LayoutOf(requested).family)
        return 0;
    // The division is exact: counts within a family are 2 and 4, 3 and 6, or a single value, and a
    // plain number counts as 1.
    return from.count >= to.count ? static_cast<int>(from.count / to.count)
                                  : -static_cast<int>(to.count / from.count);
}

} // namespace HXU
