#pragma once

// The element types of arrays: Automation's own, and the host's 17 records. A record has an
// "extended" code here, but only here: in a VARIANT it is a VT_RECORD.

#include "common/values/point_rect.h"
#include "platform/automation/variant.h"

namespace HXU {

enum ExtendedType : VARTYPE {
    kLongPoint = 0x0F00,
    kFloatPoint,
    kDoublePoint,
    kLongRect,
    kFloatRect,
    kDoubleRect,
    kLongRange,
    kFloatRange,
    kDoubleRange,
    kDoubleMatrix,
    kLongPoint3D,
    kFloatPoint3D,
    kDoublePoint3D,
    kLongBox,
    kFloatBox,
    kDoubleBox,
    kAffineTransform,
};

inline constexpr std::size_t kMaxDimensions = 10;

/// The identifier of kLongPoint's record; the others count up from it in the first field.
inline constexpr GUID kFirstRecordGuid = hx::Guid("5ABAADF0-A81A-11D3-A9DE-0050040ABF1C");

constexpr bool IsExtendedType(VARTYPE type)
{
    return hx::BaseType(type) >= kLongPoint && hx::BaseType(type) <= kAffineTransform;
}

/// True for the three range records.
constexpr bool IsExtendedSizeType(VARTYPE type)
{
    return hx::BaseType(type) >= kLongRange && hx::BaseType(type) <= kDoubleRange;
}

constexpr bool IsRecordType(VARTYPE type)
{
    return hx::BaseType(type) == VT_RECORD || IsExtendedType(type);
}

/// The extended code of one of the host's records; VT_RECORD for any other identifier.
constexpr VARTYPE TypeOfRecordGuid(GUID guid)
{
    const std::uint32_t offset = guid.Data1 - kFirstRecordGuid.Data1;
    guid.Data1 = kFirstRecordGuid.Data1;
    const bool known = guid == kFirstRecordGuid && offset <= kAffineTransform - kLongPoint;
    return known ? static_cast<VARTYPE>(kLongPoint + offset) : VT_RECORD;
}

/// Throws E_INVALIDARG for a code that is not extended.
GUID RecordGuidOfType(VARTYPE type);

/// An element as a run of numbers. Anything but an extended type is one component of itself.
struct Components {
    VARTYPE type;
    std::size_t count;
};

Components ComponentsOf(VARTYPE type);

/// The extended code that stands in for a foreign record of this layout, or VT_RECORD.
VARTYPE TypeOfRecordLayout(Components layout);

/// Bytes per element in the system's arrays and streams, where VT_INT and VT_UINT are as wide as a
/// pointer. 0 for records and for what cannot be stored.
std::size_t VarTypeSize(VARTYPE type);

/// The signed type of the same width, for an integer type; any other type unchanged.
VARTYPE NormalizeIntegerType(VARTYPE type);

/// The number type of a size in bytes; throws E_INVALIDARG when there is none.
VARTYPE VarTypeForComponent(std::size_t bytes, bool isFloat, bool isUnsigned);

/// How elements of `source` can be read as `requested` without conversion: n when one gives n,
/// -n when n make one, and 0 when they cannot.
int CompatibilityRatio(VARTYPE source, VARTYPE requested);

constexpr std::size_t ScaleElementCount(std::size_t count, int ratio)
{
    return ratio > 1 ? count * ratio : ratio < -1 ? count / -ratio : count;
}

/// The element type that matches a C++ type: a number, Variant, Bstr, an interface pointer, a
/// point, a rectangle, or a record of interfaces/HxRecordLib/records.h.
template <class T>
inline constexpr VARTYPE kElementTypeOf = hx::kVarTypeOf<T>;

template <class T>
concept DeclaredRecord = std::same_as<decltype(T::kGuid), const GUID>;
template <DeclaredRecord T>
inline constexpr VARTYPE kElementTypeOf<T> = TypeOfRecordGuid(T::kGuid);

template <>
inline constexpr VARTYPE kElementTypeOf<tCHxPoint<LONG>> = kLongPoint;
template <>
inline constexpr VARTYPE kElementTypeOf<tCHxPoint<float>> = kFloatPoint;
template <>
inline constexpr VARTYPE kElementTypeOf<tCHxPoint<double>> = kDoublePoint;
template <>
inline constexpr VARTYPE kElementTypeOf<tCHxRect<LONG>> = kLongRect;
template <>
inline constexpr VARTYPE kElementTypeOf<tCHxRect<float>> = kFloatRect;
template <>
inline constexpr VARTYPE kElementTypeOf<tCHxRect<double>> = kDoubleRect;

template <class T>
concept ArrayElement = kElementTypeOf<T>
!= VT_EMPTY&& kElementTypeOf<T> != VT_RECORD;

} // namespace HXU
