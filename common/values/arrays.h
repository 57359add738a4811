#pragma once

// Typed arrays and records in and out of VARIANTs:
//
//     const ArrayArgument<tCHxPoint<float>> points(coordinates);  // from any array of numbers
//     Out(result) = MakeArray(areas);
//     Out(result) = MakeArray(values, {featureCount, valuesPerFeature});
//     Out(bounds) = MakeRecord(rect);
//
// Shapes list the slowest dimension first. kElementTypeOf says which C++ types will do.

#include "common/values/safe_array.h"

namespace HXU {

namespace detail {

/// The untyped part of ArrayArgument.
class ArrayReader {
public:
    ArrayReader(const ArrayReader&) = delete;
    ArrayReader& operator=(const ArrayReader&) = delete;

    /// The shape in which the elements lie; no dimensions for a scalar.
    hx::Shape Shape() const { return CHxSafeArray::GetDimensions(value_); }
    bool IsArray() const { return value_.IsArray(); }

protected:
    ArrayReader(const VARIANT& argument, VARTYPE type, std::size_t required);

    ArrayData elements_;

private:
    hx::Variant value_;
};

hx::Variant CreateArrayFrom(VARTYPE type, const hx::Shape& shape, const void* data,
                            std::size_t count);

template <class Range>
using ElementOf = std::remove_cvref_t<decltype(*std::data(std::declval<Range&>()))>;

} // namespace detail

/// An argument as a read-only run of T. Compatible data are read where they lie, so the argument
/// must outlive this object; anything else is converted privately, as CHxSafeArray::Converted does.
/// A scalar is one element and a missing value none. Records are made of consecutive numbers.
template <ArrayElement T>
class ArrayArgument : public detail::ArrayReader {
public:
    using value_type = T;
    using const_iterator = const T*;

    /// Throws hxheTooFewElements when there are fewer than `required`.
    explicit ArrayArgument(const VARIANT& argument, std::size_t required = 0)
        : ArrayReader(argument, kElementTypeOf<T>, required)
    {
    }
    explicit ArrayArgument(VARIANT&&, std::size_t = 0) = delete;

    const T* data() const { return static_cast<const T*>(elements_.data); }
    std::size_t size() const { return elements_.count; }
    bool empty() const { return size() == 0; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }
    const T& operator[](std::size_t index) const { return data()[index]; }
};

/// A copy of the elements that ArrayArgument would read.
template <ArrayElement T>
std::vector<T> ToVector(const VARIANT& value, std::size_t required = 0)
{
    const ArrayArgument<T> elements(value, required);
    return {elements.begin(), elements.end()};
}

/// The first element that ArrayArgument would read: one rectangle, one point, one range.
template <ArrayElement T>
T ToRecord(const VARIANT& value)
{
    return ArrayArgument<T>(value, 1)[0];
}

/// A zeroed array, to be filled through its Elements<T>().
template <ArrayElement T>
hx::Variant NewArray(const hx::Shape& shape)
{
    return CreateArray(kElementTypeOf<T>, shape);
}

/// An array of copies of a vector, a span or a C array, which must fill the shape exactly.
template <class Range>
hx::Variant MakeArray(const Range& values, const hx::Shape& shape)
{
    static_assert(ArrayElement<detail::ElementOf<Range>>);
    return detail::CreateArrayFrom(kElementTypeOf<detail::ElementOf<Range>>, shape,
                                   std::data(values), std::size(values));
}

template <class Range>
hx::Variant MakeArray(const Range& values)
{
    return MakeArray(values, std::size(values));
}

template <ArrayElement T>
hx::Variant MakeArray(std::initializer_list<T> values)
{
    return MakeArray(values, values.size());
}

/// A single record, not an array of one.
hx::Variant MakeRecord(VARTYPE type, const void* record);

template <ArrayElement T>
hx::Variant MakeRecord(const T& record)
{
    static_assert(IsExtendedType(kElementTypeOf<T>));
    return MakeRecord(kElementTypeOf<T>, &record);
}

/// Lends numbers to a call without copying them; see CHxVariant::SetSafeArray for how long.
template <hx::Number T>
hx::Variant LendArray(const T* data, const hx::Shape& shape)
{
    hx::Variant lent;
    CHxVariant::SetSafeArray(lent, kElementTypeOf<T>, shape, data, false);
    return lent;
}

/// Room for a result in an [in, out] argument; see CHxSafeArray::PrepareResult.
template <ArrayElement T>
std::span<T> VariantStoreArray(VARIANT& target, const hx::Shape& shape, bool checkShape = false)
{
    return CHxSafeArray::PrepareResult(target, kElementTypeOf<T>, shape, checkShape)
        .template As<T>();
}

} // namespace HXU
