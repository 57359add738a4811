// The members of CHxSafeArray that change a value's element type.

#include "common/values/element_conversion.h"
#include "common/values/safe_array.h"
#include "interfaces/host/errors.h"
#include "platform/base/flags.h"

#include <algorithm>

namespace HXU {
namespace {

// Declared ahead because `Flatten` and `Convert` call each other, one level deeper for each nested
// array.
hx::Variant Convert(const VARIANT& value, VARTYPE type, std::size_t depth);

bool IsObjectType(VARTYPE type)
{
    return type == VT_DISPATCH || type == VT_UNKNOWN;
}

hx::Variant ConvertScalar(const VARIANT& value, VARTYPE type)
{
    if (type == VT_VARIANT)
        return hx::Variant::ValueOf(value);

    // A scalar must be as wide as an element, and Automation's VT_INT is not.
    if (NormalizeIntegerType(type) == VT_I8)
        type = type == VT_I8 || type == VT_INT || type == VT_INT_PTR ? VT_I8 : VT_UI8;
    // An empty value skips `ChangeType` and becomes a zero of the requested type, provided that
    // type has a size as an element.
    if (!IsVariantEmpty(value))
        return hx::ChangeType(value, type);

    hx::Require(VarTypeSize(type) != 0, DISP_E_BADVARTYPE);
    hx::Variant zero;
    zero.vt = type;
    return zero;
}

// A value without dimensions gets a single one that holds its element count, so that callers can
// append further dimensions.
hx::Shape ShapeAsArray(const VARIANT& value)
{
    const hx::Shape shape = CHxSafeArray::GetDimensions(value);
    return shape.Rank() != 0 ? shape : hx::Shape(CHxSafeArray::CountElements(value));
}

// Records are split into their components along an extra, fastest dimension. Five `kFloatRect`
// elements converted to VT_R8 give a 5 x 4 array, filled by one run of 5 * 4 = 20 numbers.
hx::Variant ConvertNumbers(const VARIANT& value, VARTYPE element, VARTYPE type)
{
    const Components source = ComponentsOf(element);
    hx::Require(IsConvertibleNumber(source.type), hxheUnsupportedConversion);
    hx::Require(IsConvertibleNumber(type), DISP_E_BADVARTYPE);

    hx::Shape shape = ShapeAsArray(value);
    if (IsExtendedType(element))
        shape.Append(source.count);
    hx::Variant result = CreateArray(type, shape);
    const ArrayData elements = CHxSafeArray::AccessData(value);
    ConvertElements(source.type, elements.data, type, result.parray->pvData,
                    elements.count * source.count);
    return result;
}

/// Swapping rather than copying hands texts and objects over to their new owner.
void MoveElements(hx::Variant& source, std::span<std::byte> target)
{
    // A scalar part keeps its only element inside the VARIANT itself.
    void* data = source.IsArray() ? source.parray->pvData : hx::ValueArea(source);
    std::swap_ranges(target.begin(), target.end(), static_cast<std::byte*>(data));
}

// Joins an array of VARIANTs into one array: three elements that each hold four numbers become 3 x
// 4.
hx::Variant Flatten(const VARIANT& value, VARTYPE type, std::size_t depth)
{
    const auto nested = CHxSafeArray::AccessData(value).As<const VARIANT>();
    hx::Shape shape = ShapeAsArray(value);
    // Without a first element there is no inner shape to append, so the result keeps the outer
    // one.
    if (nested.empty())
        return CreateArray(type, shape);

    // The first part is converted before the result exists, because its shape and count size the
    // result.
    hx::Variant part = Convert(nested.front(), type, depth + 1);
    const auto countOf = [](const hx::Variant& v) {
        return v.IsArray() ? hx::ElementCount(v.parray) : 1;
    };
    const std::size_t partCount = countOf(part);
    const std::size_t partBytes = partCount * VarTypeSize(type);
    hx::Variant result = CreateArray(type, shape.Append(part.Shape()));

    for (std::size_t i = 0; i < nested.size(); ++i) {
        if (i != 0)
            part = Convert(nested[i], type, depth + 1);
        // Only the counts must agree. After a first part of 2 x 3, a flat part of six is accepted
        // and laid out as 2 x 3. A differing count would shift or overrun the fixed slots of
        // `partBytes`.
        hx::Require(countOf(part) == partCount, hxheUnequalElements);
        MoveElements(part,
                     {static_cast<std::byte*>(result.parray->pvData) + i * partBytes, partBytes});
    }
    return result;
}

hx::Variant Convert(const VARIANT& value, VARTYPE type, std::size_t depth)
{
    // Every level adds a dimension, so this also ends an array that refers to itself.
    hx::Require(depth <= kMaxDimensions, DISP_E_OVERFLOW);

    // An object stays an object if one is asked for. Otherwise its default value is converted in
    // its place, at the same depth since no dimension is added.
    if (IsObjectVariant(value)) {
        if (IsObjectType(type))
            return ConvertScalar(value, type);
        hx::Variant resolved = hx::Variant::ValueOf(value);
        if (CHxVariant::ResolveDefaultValue(resolved, true))
            return Convert(resolved, type, depth);
    }

    // A single record goes on with the arrays, because it too is read as a run of components.
    const VARTYPE held = hx::Dereferenced(value).vt;
    if (!hx::HasAny(held, VT_ARRAY) && held != VT_RECORD)
        return ConvertScalar(value, type);

    const VARTYPE element = StoredElementType(value);
    // Copies elements such as texts, objects and VARIANTs that already have the type. Numbers go
    // on to `ConvertNumbers` even when the types are equal.
    if (element == type && !IsConvertibleNumber(type))
        return CreateArray(type, ShapeAsArray(value), CHxSafeArray::AccessData(value).data);
    if (element == VT_VARIANT)
        return Flatten(value, type, depth);
    return ConvertNumbers(value, element, type);
}

} // namespace

hx::Variant CHxSafeArray::Converted(const VARIANT& value, VARTYPE type)
{
    hx::Require(!IsRecordType(type), hxheUnsupportedConversion);
    return Convert(value, hx::BaseType(type), 0);
}

// Wraps a lone VARIANT or object in an array of one, so that it can be read as an element of the
// requested type. Other scalars are returned as they are.
hx::Variant CHxSafeArray::ConvertedForAccess(const VARIANT& value, VARTYPE type)
{
    hx::Variant converted = Converted(value, type);
    if (converted.IsArray())
        return converted;
    if (type == VT_VARIANT)
        return CreateArray(type, 1, &converted);
    // The object pointers of a VARIANT share one union, so the address of `punkVal` serves
    // VT_DISPATCH as well.
    if (IsObjectType(type))
        return CreateArray(type, 1, &converted.punkVal);
    return converted;
}

// Returns whether the value was replaced. Without `force`, data that can already be read as the
// type are left alone.
bool CHxSafeArray::ConvertToType(VARIANT& value, VARTYPE type, bool force)
{
    if (!force && CountConvertible(value, type) != 0)
        return false;
    // The conversion finishes before `MoveVariant` runs, so one that throws never gets as far as
    // replacing the value.
    MoveVariant(ResolveVariantTarget(value), Converted(value, type));
    return true;
}

} // namespace HXU
