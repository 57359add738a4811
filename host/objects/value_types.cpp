/*
 * Maps the host's value types to automation types and copies chosen rows out of safe arrays.
 * PickRows and PickRow first check the array and the indices, then work out the element type and
 * the shape of the result, and leave the copying to CopyRows. The copying works on raw addresses,
 * so it relies on those checks.
 */
#include "host/objects/value_types.h"

#include "common/values/safe_array.h"
#include "interfaces/host/errors.h"

namespace hx::host {
namespace {

/// From the value's type word, since the descriptor of an array that was lent names no type.
VARTYPE TypeOfElements(const VARIANT& array)
{
    const VARTYPE type = HXU::StoredElementType(array);
    Require(!HXU::IsRecordType(type), hxheWrongType);
    // These two come back only for elements of eight bytes.
    if (type == VT_INT || type == VT_UINT)
        return type == VT_INT ? VT_I8 : VT_UI8;
    return type;
}

// The shape of one row is the array's without its first, slowest dimension: 4 by 3 by 2 gives 3 by
// 2. An array of one dimension gives a shape with no dimensions.
Shape RowShape(const SAFEARRAY& array)
{
    Shape shape;
    for (const SAFEARRAYBOUND& bound : Bounds(array).subspan(1))
        shape.Append(bound.cElements);
    return shape;
}

std::byte* RowAt(const SAFEARRAY& array, std::size_t row, std::size_t rowLength)
{
    // With rows of 3 elements of 4 bytes, row 2 starts 24 bytes into the data.
    return static_cast<std::byte*>(array.pvData) + row * rowLength * array.cbElements;
}

/// A copy of the array's element at `address`.
Variant ElementAt(void* address, VARTYPE type)
{
    VARIANT reference{};
    reference.vt = VT_BYREF | type;
    reference.byref = address;
    return Variant::ValueOf(reference);
}

/// Fills a zeroed element with a copy of another.
void CopyElement(std::byte* target, std::byte* source, VARTYPE type)
{
    // Detach gives up ownership of the copy, so a string or interface in it now belongs to the
    // target element. Clearing the copy here would leave the target with a dangling pointer.
    const VARIANT copy = ElementAt(source, type).Detach();
    // An array of variants stores the whole structure, other types just the value inside it.
    std::memcpy(target, type == VT_VARIANT ? static_cast<const void*>(&copy) : &copy.llVal,
                ValueSize(type));
}

// The shape must have room for as many rows as there are indices. Rows are written in the order of
// the indices, so an index given twice yields its row twice.
Variant CopyRows(const SAFEARRAY& source, VARTYPE type, std::span<const LONG> indices,
                 const Shape& shape)
{
    const std::size_t rowLength = source.cDims == 1 ? 1 : RowShape(source).ElementCount();
    SafeArray result(type, shape);
    for (std::size_t row = 0; row < indices.size(); ++row) {
        std::byte* from = RowAt(source, indices[row], rowLength);
        std::byte* to = RowAt(*result.Get(), row, rowLength);
        for (std::size_t i = 0; i < rowLength; ++i)
            CopyElement(to + i * source.cbElements, from + i * source.cbElements, type);
    }
    return result;
}

const SAFEARRAY& ArrayWithRows(const VARIANT& value, std::span<const LONG> indices)
{
    const SAFEARRAY* array = ArrayOf(value);
    Require(array && array->cDims > 0, hxheArrayRequired);
    for (const LONG index : indices)
        Require(index >= 0 && ULONG(index) < Bounds(*array)[0].cElements, hxheIndexOutOfRange);
    return *array;
}

} // namespace

VARTYPE ElementTypeOf(hxValueType type)
{
    constexpr std::pair<hxValueType, VARTYPE> kTypes[] = {
        {hxvtLong, VT_I4},           {hxvtHyper, VT_I8},        {hxvtByte, VT_UI1},
        {hxvtString, VT_BSTR},       {hxvtDouble, VT_R8},       {hxvtFloat, VT_R4},
        {hxvtShort, VT_I2},          {hxvtDate, VT_DATE},       {hxvtVariant, VT_VARIANT},
        {hxvtDispatch, VT_DISPATCH}, {hxvtUnknown, VT_UNKNOWN},
    };
    for (const auto& [valueType, elementType] : kTypes) {
        if (valueType == type)
            return elementType;
    }
    Throw(hxheWrongType);
}

Variant PickRows(const VARIANT& array, std::span<const LONG> indices)
{
    const SAFEARRAY& source = ArrayWithRows(array, indices);
    return CopyRows(source, TypeOfElements(array), indices,
                    Shape(indices.size()).Append(RowShape(source)));
}

Variant PickRow(const VARIANT& array, LONG index)
{
    const SAFEARRAY& source = ArrayWithRows(array, {&index, 1});
    // With one dimension there is no row to wrap, so the element itself is returned.
    if (source.cDims == 1)
        return ElementAt(RowAt(source, index, 1), TypeOfElements(array));
    // The result loses the row dimension: from a 4 by 3 array comes a list of 3, where PickRows
    // with one index would give 1 by 3.
    return CopyRows(source, TypeOfElements(array), {&index, 1}, RowShape(source));
}

} // namespace hx::host
