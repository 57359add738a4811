#pragma once

#include "platform/automation/bstr.h"
#include "platform/automation/vartype.h"
#include "platform/base/hresult.h"

#include <initializer_list>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

struct IRecordInfo;

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

/// An array descriptor. Its bounds stand slowest dimension first, as in a C array; the functions
/// that take bounds, indices or a dimension number count the other way, fastest first.
struct SAFEARRAY {
    std::uint16_t cDims;
    std::uint16_t fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];
};

inline constexpr std::uint16_t FADF_AUTO = 0x0001;
inline constexpr std::uint16_t FADF_STATIC = 0x0002;
inline constexpr std::uint16_t FADF_EMBEDDED = 0x0004;
inline constexpr std::uint16_t FADF_FIXEDSIZE = 0x0010;
inline constexpr std::uint16_t FADF_RECORD = 0x0020;
inline constexpr std::uint16_t FADF_HAVEIID = 0x0040;
inline constexpr std::uint16_t FADF_HAVEVARTYPE = 0x0080;
inline constexpr std::uint16_t FADF_BSTR = 0x0100;
inline constexpr std::uint16_t FADF_UNKNOWN = 0x0200;
inline constexpr std::uint16_t FADF_DISPATCH = 0x0400;
inline constexpr std::uint16_t FADF_VARIANT = 0x0800;
inline constexpr std::uint16_t FADF_RESERVED = 0xF008;

/// The creating functions give zeroed elements, or null for a bad argument or too little memory.
SAFEARRAY* SafeArrayCreate(VARTYPE type, UINT dimensions, const SAFEARRAYBOUND* bounds) noexcept;
/// `extra` is the IRecordInfo of an array of VT_RECORD.
SAFEARRAY* SafeArrayCreateEx(VARTYPE type, UINT dimensions, const SAFEARRAYBOUND* bounds,
                             void* extra) noexcept;
SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG count) noexcept;
HRESULT SafeArrayAllocDescriptor(UINT dimensions, SAFEARRAY** array) noexcept;
/// Also sets the element type with its size and features.
HRESULT SafeArrayAllocDescriptorEx(VARTYPE type, UINT dimensions, SAFEARRAY** array) noexcept;
HRESULT SafeArrayAllocData(SAFEARRAY* array) noexcept;
/// The data of a static, automatic or embedded array are someone else's and stay untouched.
HRESULT SafeArrayDestroyData(SAFEARRAY* array) noexcept;
HRESULT SafeArrayDestroy(SAFEARRAY* array) noexcept;
HRESULT SafeArrayCopy(const SAFEARRAY* array, SAFEARRAY** copy) noexcept;
/// Changes the slowest dimension, keeping the elements that remain.
HRESULT SafeArrayRedim(SAFEARRAY* array, const SAFEARRAYBOUND* bound) noexcept;

UINT SafeArrayGetDim(const SAFEARRAY* array) noexcept;
HRESULT SafeArrayGetLBound(const SAFEARRAY* array, UINT dimension, LONG* bound) noexcept;
HRESULT SafeArrayGetUBound(const SAFEARRAY* array, UINT dimension, LONG* bound) noexcept;
HRESULT SafeArrayGetVartype(const SAFEARRAY* array, VARTYPE* type) noexcept;
HRESULT SafeArrayGetRecordInfo(const SAFEARRAY* array, IRecordInfo** info) noexcept;
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) noexcept;
HRESULT SafeArrayUnaccessData(SAFEARRAY* array) noexcept;
HRESULT SafeArrayGetElement(const SAFEARRAY* array, const LONG* indices, void* value) noexcept;
/// `value` is the text or the object itself for such arrays, and its address for all others.
HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* indices, const void* value) noexcept;

namespace hx {

class Variant;

/// Element counts per dimension, slowest first: {rows, columns}. A plain count is a vector.
class Shape {
public:
    Shape() = default;
    Shape(std::size_t count) : counts_{count} {}
    Shape(std::initializer_list<std::size_t> counts) : counts_(counts) {}

    std::size_t Rank() const { return counts_.size(); }
    std::size_t operator[](std::size_t dimension) const { return counts_[dimension]; }
    /// The product of the counts; SIZE_MAX when it is larger than that.
    std::size_t ElementCount() const;

    /// Adds dimensions that vary faster than the present ones.
    Shape& Append(const Shape& inner);

    using const_iterator = std::vector<std::size_t>::const_iterator;
    const_iterator begin() const { return counts_.begin(); }
    const_iterator end() const { return counts_.end(); }
    bool operator==(const Shape&) const = default;

private:
    std::vector<std::size_t> counts_;
};

/// All bounds of a descriptor, slowest dimension first.
inline std::span<SAFEARRAYBOUND> Bounds(SAFEARRAY& array)
{
    return {&array.rgsabound[0], array.cDims};
}

inline std::span<const SAFEARRAYBOUND> Bounds(const SAFEARRAY& array)
{
    return {&array.rgsabound[0], array.cDims};
}

/// A null array has no dimensions and no elements.
Shape ShapeOf(const SAFEARRAY* array);
std::size_t ElementCount(const SAFEARRAY* array) noexcept;

/// The feature bit that marks elements of this type as owning something, or 0.
std::uint16_t OwnershipFeature(VARTYPE type) noexcept;

namespace detail {
/// The element count of an array of `stored` that can be viewed as elements of `size` bytes and of
/// `wanted` (VT_EMPTY for records); throws DISP_E_TYPEMISMATCH for any other.
std::size_t CheckedElementCount(const SAFEARRAY* array, VARTYPE stored, VARTYPE wanted,
                                std::size_t size);
} // namespace detail

/// The elements of an array of T, all dimensions flattened. Nothing is converted: an array of
/// another type throws DISP_E_TYPEMISMATCH. `stored` is for a descriptor that names no type.
template <class T>
std::span<T> Elements(const SAFEARRAY* array, VARTYPE stored = kVarTypeOf<std::remove_const_t<T>>)
{
    const std::size_t count =
        detail::CheckedElementCount(array, stored, kVarTypeOf<std::remove_const_t<T>>, sizeof(T));
    return {count ? static_cast<T*>(array->pvData) : nullptr, count};
}

/// Owns a SAFEARRAY. New arrays are zeroed and have lower bounds of 0.
class SafeArray {
public:
    SafeArray() noexcept = default;
    SafeArray(VARTYPE type, const hx::Shape& shape);
    SafeArray(IRecordInfo& record, const hx::Shape& shape);
    SafeArray(const SafeArray& other) : SafeArray(CopyOf(other.array_)) {}
    SafeArray(SafeArray&& other) noexcept : array_(other.Detach()) {}
    ~SafeArray() { SafeArrayDestroy(array_); }

    SafeArray& operator=(SafeArray other) noexcept
    {
        std::swap(array_, other.array_);
        return *this;
    }

    /// A vector of copies of numbers, texts or Variants.
    template <class Range>
    static SafeArray From(const Range& values)
    {
        using Value = std::remove_cvref_t<decltype(*std::begin(values))>;
        using Element =
            std::conditional_t<kVarTypeOf<Value> == VT_EMPTY || kVarTypeOf<Value> == VT_BSTR, Bstr,
                               std::conditional_t<kVarTypeOf<Value> == VT_VARIANT, Variant, Value>>;
        SafeArray array(kVarTypeOf<Element>, std::size(values));
        Element* next = array.Elements<Element>().data();
        for (const auto& value : values)
            *next++ = value;
        return array;
    }

    static SafeArray CopyOf(const SAFEARRAY* array);
    /// Takes over an array that the caller owned.
    static SafeArray Attach(SAFEARRAY* array) noexcept;
    [[nodiscard]] SAFEARRAY* Detach() noexcept { return std::exchange(array_, nullptr); }
    /// Destroys the array and gives the place for an out parameter to fill.
    SAFEARRAY** Put() noexcept;

    SAFEARRAY* Get() const noexcept { return array_; }
    explicit operator bool() const noexcept { return array_ != nullptr; }

    /// VT_EMPTY without an array.
    VARTYPE ElementType() const;
    std::size_t Size() const noexcept { return ElementCount(array_); }
    hx::Shape Shape() const { return ShapeOf(array_); }

    template <class T>
    std::span<T> Elements() const
    {
        return hx::Elements<T>(array_);
    }

private:
    SAFEARRAY* array_ = nullptr;
};

} // namespace hx
