#include "common/values/safe_array.h"

#include "common/values/records.h"
#include "interfaces/host/errors.h"
#include "platform/base/flags.h"

#include <algorithm>

namespace HXU {
namespace {

constexpr std::size_t kTripleBytes = 3;
constexpr VARTYPE kTypeFlags = VT_ARRAY | VT_BYREF;

bool HoldsArrayData(const VARIANT& value)
{
    const VARIANT& stored = StoredValueOf(value);
    const bool inItem = &stored != ResolveVariantRef(value) && !IsVariantEmpty(stored);
    return inItem || hx::HasAny(stored.vt, VT_ARRAY) || hx::BaseType(stored.vt) == VT_RECORD;
}

bool HoldsRecordsOf(const VARIANT& stored, REFGUID wanted)
{
    if (hx::BaseType(stored.vt) != VT_RECORD)
        return false;
    GUID guid{};
    hx::Check(GetRecordInfo(stored)->GetGuid(&guid));
    return guid == wanted;
}

/// The type of the samples, and how many of its elements make one.
Components SampleLayout(std::size_t componentBytes, bool isFloat, bool isUnsigned)
{
    if (componentBytes == kTripleBytes && !isFloat)
        return {VT_UI1, kTripleBytes};
    return {VarTypeForComponent(componentBytes, isFloat, isUnsigned), 1};
}

void CheckResultShape(const hx::Shape& found, const hx::Shape& wanted)
{
    hx::Require(found.Rank() == wanted.Rank(), hxheWrongDimensions);
    hx::Require(found[0] >= wanted[0], hxheTooFewElements);
    hx::Require(std::equal(found.begin() + 1, found.end(), wanted.begin() + 1),
                hxheWrongDimensions);
}

} // namespace

VARTYPE GetVariantElementType(const VARIANT& value, bool deduce, bool fromStructure)
{
    const VARIANT* resolved = deduce ? &StoredValueOf(value) : ResolveVariantRef(value);
    if (!resolved)
        return VT_EMPTY;
    if (hx::BaseType(resolved->vt) != VT_RECORD)
        return resolved->vt;
    return (resolved->vt & kTypeFlags) | TypeOfRecord(*GetRecordInfo(*resolved), fromStructure);
}

VARTYPE StoredElementType(const VARIANT& value, bool fromStructure)
{
    const VARIANT& stored = StoredValueOf(value);
    const VARTYPE type = hx::BaseType(GetVariantElementType(stored, false, fromStructure));
    if (type != VT_INT && type != VT_UINT)
        return type;
    const SAFEARRAY* array = hx::ArrayOf(stored);
    if (array && array->cbElements == VarTypeSize(type))
        return type;
    return type == VT_INT ? VT_I4 : VT_UI4;
}

std::size_t CHxSafeArray::ElementSizeOf(const VARIANT& value)
{
    const VARTYPE type = StoredElementType(value, false);
    ULONG size = static_cast<ULONG>(VarTypeSize(type));
    if (IsRecordType(type))
        hx::Check(GetRecordInfo(StoredValueOf(value))->GetSize(&size));
    hx::Require(size != 0, hxheWrongType);
    return size;
}

std::size_t CHxSafeArray::CountElements(const VARIANT& value)
{
    return AccessData(value).count;
}

hx::Shape CHxSafeArray::GetDimensions(const VARIANT& value)
{
    return hx::ShapeOf(hx::ArrayOf(StoredValueOf(value)));
}

int CHxSafeArray::CountConvertible(const VARIANT& value, VARTYPE type, const TypeMatch& match)
{
    const VARIANT& stored = StoredValueOf(value);
    if (!match.baseTypeOnly && (stored.vt & kTypeFlags) != (type & kTypeFlags))
        return 0;

    const VARTYPE element = StoredElementType(stored, !match.record);
    type = hx::BaseType(type);
    if (match.descend && element == VT_VARIANT && type != VT_VARIANT) {
        const auto nested = AccessData(stored).As<const VARIANT>();
        return nested.empty() ? 0 : CountConvertible(nested.front(), type, match);
    }
    if (match.record && !HoldsRecordsOf(stored, *match.record))
        return 0;
    if (!match.regroup)
        return NormalizeIntegerType(element) == NormalizeIntegerType(type) ? 1 : 0;
    return CompatibilityRatio(element, type);
}

ArrayData CHxSafeArray::AccessData(const VARIANT& value, int ratio, bool requireData)
{
    const VARIANT& stored = StoredValueOf(value);
    if (IsVariantEmpty(stored))
        return {};
    hx::Require(!requireData || HoldsArrayData(value), hxheArrayRequired);

    if (hx::HasAny(stored.vt, VT_ARRAY)) {
        const SAFEARRAY* array = hx::ArrayOf(stored);
        if (!array || !array->pvData)
            return {};
        return {array->pvData, ScaleElementCount(hx::ElementCount(array), ratio)};
    }
    const bool liesElsewhere = hx::HasAny(stored.vt, VT_BYREF) || stored.vt == VT_RECORD;
    void* data = liesElsewhere ? stored.byref : const_cast<void*>(hx::ValueArea(stored));
    return {data, data ? ScaleElementCount(1, ratio) : 0};
}

ArrayData CHxSafeArray::FromVariant(VARIANT& value, VARTYPE type, ArrayRequest request)
{
    VARIANT& target = ResolveVariantTarget(value);
    const bool wasEmpty = IsVariantEmpty(target);
    const bool kept = request.keepReference && hx::HasAny(target.vt, VT_BYREF);
    const bool mayChange = request.allowChange && !kept && !IsRecordType(type);

    if (wasEmpty && IsExtendedType(type)) {
        CreateRecordArray(target, type, nullptr, request.required, request.createIfEmpty);
        return AccessData(target);
    }

    int ratio = CountConvertible(target, type, {.record = request.record});
    if (ratio == 0) {
        hx::Require(mayChange, hxheWrongType);
        MoveVariant(target, ConvertedForAccess(target, type));
        ratio = 1;
    }

    const ArrayData found = AccessData(target, ratio);
    const bool tooShort = found.count < request.required;
    const bool needsArray =
        request.createIfEmpty && (wasEmpty || (kept && !HoldsArrayData(target)));
    if (!tooShort && !needsArray)
        return found;

    hx::Require(mayChange, tooShort ? hxheTooFewElements : hxheArrayRequired);
    const VARTYPE held = StoredElementType(target);
    const VARTYPE created = wasEmpty || IsRecordType(held) ? type : held;
    return {CHxVariant::CreateVector(target, created, request.required), request.required};
}

ArrayData CHxSafeArray::CheckElementCount(VARIANT& value, VARTYPE type, std::size_t required,
                                          const GUID* record)
{
    const ArrayData found = FromVariant(value, type, {.allowChange = true, .record = record});
    hx::Require(found.count >= required, hxheTooFewElements);
    return found;
}

ArrayData CHxSafeArray::GetPointCount(VARIANT& value, std::size_t componentBytes, bool isFloat,
                                      bool isUnsigned, ArrayRequest request)
{
    const Components sample = SampleLayout(componentBytes, isFloat, isUnsigned);
    request.required = hx::Shape{request.required, sample.count}.ElementCount();
    const ArrayData found = FromVariant(value, sample.type, request);
    return {found.data, found.count / sample.count};
}

bool CHxSafeArray::CheckStoreTarget(const VARIANT& target, bool raise)
{
    const VARIANT* resolved = ResolveVariantRef(target);
    const bool usable =
        resolved && (!hx::HasAny(resolved->vt, VT_BYREF) || IsStaticArrayRef(target));
    hx::Require(usable || !raise, hxheUnusableReference);
    return usable;
}

std::size_t CHxSafeArray::StoreShapedArray(VARIANT& target, const void* data, VARTYPE type,
                                           const hx::Shape& shape, bool copy)
{
    CheckStoreTarget(target);
    return CHxVariant::SetSafeArray(target, type, shape, data, copy);
}

std::size_t CHxSafeArray::StoreTypedArray(VARIANT& target, const void* data, VARTYPE type,
                                          std::size_t count, bool copy)
{
    return StoreShapedArray(target, data, type, count, copy);
}

std::size_t CHxSafeArray::StoreArray(VARIANT& target, const void* data, const hx::Shape& shape,
                                     std::size_t componentBytes, bool isFloat, bool isUnsigned,
                                     bool copy)
{
    const Components sample = SampleLayout(componentBytes, isFloat, isUnsigned);
    hx::Shape stored;
    for (std::size_t count : shape) {
        const bool isFastest = stored.Rank() + 1 == shape.Rank();
        stored.Append(isFastest ? hx::Shape{count, sample.count}.ElementCount() : count);
    }
    return StoreShapedArray(target, data, sample.type, stored, copy);
}

ArrayData CHxSafeArray::PrepareResult(VARIANT& target, VARTYPE type, const hx::Shape& shape,
                                      bool checkShape)
{
    hx::Require(shape.Rank() >= 1 && shape.Rank() <= kMaxDimensions, E_INVALIDARG);
    const std::size_t count = shape.ElementCount();
    const hx::Shape found = GetDimensions(target);
    const int ratio = CountConvertible(target, type);
    if (found.Rank() != 0 && ratio != 0 && AccessData(target, ratio).count >= count) {
        if (checkShape)
            CheckResultShape(found, shape);
    } else {
        CHxVariant::SetSafeArray(target, type, shape, nullptr, true);
    }
    return {AccessData(target).data, count};
}

} // namespace HXU
