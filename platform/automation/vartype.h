#pragma once

#include "platform/base/types.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

/// The type word of an Automation value: a base type in the low 12 bits, flags above it.
using VARTYPE = std::uint16_t;

inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_NULL = 1;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R4 = 4;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_CY = 6;
inline constexpr VARTYPE VT_DATE = 7;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_DISPATCH = 9;
inline constexpr VARTYPE VT_ERROR = 10;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_VARIANT = 12;
inline constexpr VARTYPE VT_UNKNOWN = 13;
inline constexpr VARTYPE VT_DECIMAL = 14;
inline constexpr VARTYPE VT_I1 = 16;
inline constexpr VARTYPE VT_UI1 = 17;
inline constexpr VARTYPE VT_UI2 = 18;
inline constexpr VARTYPE VT_UI4 = 19;
inline constexpr VARTYPE VT_I8 = 20;
inline constexpr VARTYPE VT_UI8 = 21;
inline constexpr VARTYPE VT_INT = 22;
inline constexpr VARTYPE VT_UINT = 23;
inline constexpr VARTYPE VT_VOID = 24;
inline constexpr VARTYPE VT_HRESULT = 25;
inline constexpr VARTYPE VT_PTR = 26;
inline constexpr VARTYPE VT_SAFEARRAY = 27;
inline constexpr VARTYPE VT_CARRAY = 28;
inline constexpr VARTYPE VT_USERDEFINED = 29;
inline constexpr VARTYPE VT_LPSTR = 30;
inline constexpr VARTYPE VT_LPWSTR = 31;
inline constexpr VARTYPE VT_RECORD = 36;
inline constexpr VARTYPE VT_INT_PTR = 37;
inline constexpr VARTYPE VT_UINT_PTR = 38;
inline constexpr VARTYPE VT_TYPEMASK = 0x0FFF;
inline constexpr VARTYPE VT_VECTOR = 0x1000;
inline constexpr VARTYPE VT_ARRAY = 0x2000;
inline constexpr VARTYPE VT_BYREF = 0x4000;
inline constexpr VARTYPE VT_RESERVED = 0x8000;

using VARIANT_BOOL = std::int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

/// Days since 30 December 1899; see date.h.
using DATE = double;

/// A fixed-point number in ten-thousandths; see currency.h.
struct CY {
    std::int64_t int64;
};

namespace hx {

constexpr VARIANT_BOOL ToVariantBool(bool value)
{
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

constexpr VARTYPE BaseType(VARTYPE type)
{
    return type & VT_TYPEMASK;
}

/// Bytes that one value of a base type takes in an array or behind a reference; 0 for records
/// and for the codes that stand for no value.
std::size_t ValueSize(VARTYPE baseType);

/// An integer or floating-point type that Automation has a code for.
template <class T>
concept Number = std::is_arithmetic_v<T> && sizeof(T) <= 8 && !std::same_as<T, bool> &&
                 !std::same_as<T, char> && !std::same_as<T, char16_t>;

template <Number T>
constexpr VARTYPE NumberType()
{
    if (std::is_floating_point_v<T>)
        return sizeof(T) == 4 ? VT_R4 : VT_R8;
    if (std::is_signed_v<T>)
        return sizeof(T) == 1 ? VT_I1 : sizeof(T) == 2 ? VT_I2 : sizeof(T) == 4 ? VT_I4 : VT_I8;
    return sizeof(T) == 1 ? VT_UI1 : sizeof(T) == 2 ? VT_UI2 : sizeof(T) == 4 ? VT_UI4 : VT_UI8;
}

/// The base type of an array whose elements are T; VT_EMPTY when there is none.
template <class T>
inline constexpr VARTYPE kVarTypeOf = VT_EMPTY;
template <Number T>
inline constexpr VARTYPE kVarTypeOf<T> = NumberType<T>();
template <>
inline constexpr VARTYPE kVarTypeOf<std::byte> = VT_UI1;

} // namespace hx
