#include "common/values/variant.h"

#include "common/values/records.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/image.h"
#include "interfaces/host/item.h"
#include "platform/base/flags.h"

#include <algorithm>
#include <array>
#include <limits>

namespace HXU {
namespace {

constexpr std::uint16_t kLentFeatures = FADF_STATIC | FADF_FIXEDSIZE;
constexpr std::size_t kLentArraysPerThread = 8;
/// Ends the search through objects whose values lead back to themselves.
constexpr int kMaxObjectDepth = 64;

/// A descriptor for someone else's data, and the pointer to it that a reference needs.
struct LentArray {
    SAFEARRAY* pointer;
    alignas(SAFEARRAY) std::byte
        descriptor[sizeof(SAFEARRAY) + kMaxDimensions * sizeof(SAFEARRAYBOUND)];
};

/// The descriptors are reused in turn, so lending an array allocates nothing and frees nothing.
SAFEARRAY** NextLentArray()
{
    thread_local std::array<LentArray, kLentArraysPerThread> ring;
    thread_local std::size_t turn = 0;

    LentArray& next = ring[turn++ % ring.size()];
    next.pointer = new (next.descriptor) SAFEARRAY{};
    return &next.pointer;
}

std::size_t CheckedElementCount(const hx::Shape& shape)
{
    constexpr std::size_t kLimit = std::numeric_limits<LONG>::max();
    hx::Require(shape.Rank() > 0, E_INVALIDARG);
    hx::Require(shape.Rank() <= kMaxDimensions, DISP_E_OVERFLOW);
    if (shape.ElementCount() > kLimit || std::ranges::max(shape) > kLimit)
        ThrowOutOfMemory();
    return shape.ElementCount();
}

void Describe(SAFEARRAY& array, VARTYPE type, const hx::Shape& shape)
{
    array.cDims = static_cast<std::uint16_t>(shape.Rank());
    array.cbElements = static_cast<ULONG>(VarTypeSize(type));
    std::ranges::transform(shape, hx::Bounds(array).begin(), [](std::size_t count) {
        return SAFEARRAYBOUND{static_cast<ULONG>(count), 0};
    });
}

hx::SafeArray AllocateArray(VARTYPE type, const hx::Shape& shape)
{
    if (IsExtendedType(type))
        return hx::SafeArray(RecordInfoOfType(type), shape);

    hx::Require(VarTypeSize(type) != 0, hxheWrongType);
    hx::SafeArray array;
    hx::Check(SafeArrayAllocDescriptorEx(type, static_cast<UINT>(shape.Rank()), array.Put()));
    Describe(*array.Get(), type, shape);
    hx::Check(SafeArrayAllocData(array.Get()));
    return array;
}

template <class Element>
void CopyAs(const void* source, std::size_t count, void* target)
{
    std::copy_n(static_cast<const Element*>(source), count, static_cast<Element*>(target));
}

void Lend(VARIANT& value, VARTYPE type, const hx::Shape& shape, const void* data)
{
    hx::Require(data, E_POINTER);
    hx::Require(VarTypeSize(type) != 0, hxheWrongType);
    // Whoever made the descriptor may have left no room for further dimensions.
    if (!IsStaticArrayRef(value) || hx::ArrayOf(value)->cDims < shape.Rank()) {
        hx::Check(VariantClear(&value));
        value.pparray = NextLentArray();
    }
    value.vt = VT_BYREF | VT_ARRAY | type;

    SAFEARRAY& array = **value.pparray;
    Describe(array, type, shape);
    array.fFeatures = kLentFeatures;
    array.pvData = const_cast<void*>(data);
}

/// Replaces the value for as long as `next` gives another; tells whether it ever did.
template <class Next>
bool ReplaceRepeatedly(VARIANT& value, Next next)
{
    int depth = 0;
    while (std::optional<hx::Variant> replacement = next()) {
        hx::Require(++depth <= kMaxObjectDepth, hxheWrongType);
        MoveVariant(value, *std::move(replacement));
    }
    return depth > 0;
}

hx::Variant ValueOfItem(IHxObjMgrItem& item)
{
    hx::Variant value;
    hx::Check(item.get_Value(&value));
    return value;
}

hx::Variant DefaultValueOrEmpty(IDispatch* object)
{
    hx::Require(object, E_POINTER);
    DISPPARAMS none{};
    hx::Variant value;
    object->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT,
                   DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
    return value;
}

} // namespace

void* CHxVariant::CreateVector(VARIANT& value, VARTYPE type, std::size_t count)
{
    SetSafeArray(value, type, count, nullptr, true);
    return hx::ArrayOf(value)->pvData;
}

std::size_t CHxVariant::SetSafeArray(VARIANT& value, VARTYPE type, const hx::Shape& shape,
                                     const void* data, bool copy)
{
    const std::size_t count = CheckedElementCount(shape);
    if (copy)
        MoveVariant(ResolveVariantTarget(value), CreateArray(type, shape, data));
    else
        Lend(ResolveVariantTarget(value), type, shape, data);
    return count;
}

bool CHxVariant::ResolveDispatchValue(VARIANT& value)
{
    return ReplaceRepeatedly(value, [&] {
        const auto item = GetObjMgrItem(value);
        return item ? std::optional(ValueOfItem(*item)) : std::nullopt;
    });
}

bool CHxVariant::ResolveDefaultValue(VARIANT& value, bool resolveItems)
{
    return ReplaceRepeatedly(value, [&]() -> std::optional<hx::Variant> {
        if (const auto item = GetObjMgrItem(value))
            return resolveItems ? std::optional(ValueOfItem(*item)) : std::nullopt;
        if (!IsDispatchVariant(value))
            return std::nullopt;
        return DefaultValueOrEmpty(hx::Dereferenced(value).pdispVal);
    });
}

hx::Variant CreateArray(VARTYPE type, const hx::Shape& shape, const void* data)
{
    const std::size_t count = CheckedElementCount(shape);
    hx::SafeArray array = AllocateArray(type, shape);
    if (!data)
        return array;

    void* elements = array.Get()->pvData;
    if (type == VT_VARIANT)
        CopyAs<hx::Variant>(data, count, elements);
    else if (type == VT_BSTR)
        CopyAs<hx::Bstr>(data, count, elements);
    else if (type == VT_DISPATCH || type == VT_UNKNOWN)
        CopyAs<hx::ComPtr<IUnknown>>(data, count, elements);
    else
        CopyAs<std::byte>(data, count * array.Get()->cbElements, elements);
    return array;
}

bool IsStaticArrayRef(const VARIANT& value)
{
    const SAFEARRAY* array = hx::ArrayOf(value);
    return array && hx::HasAny(ResolveVariantRef(value)->vt, VT_BYREF) &&
           array->fFeatures == kLentFeatures;
}

hx::ComPtr<IHxObjMgrItem> GetObjMgrItem(const VARIANT& value)
{
    hx::ComPtr<IHxObjMgrItem> item;
    if (IUnknown* object = hx::ObjectOf(value)) {
        const HRESULT result = object->QueryInterface(IHxObjMgrItem::kIid, item.PutVoid());
        if (result != E_NOINTERFACE)
            hx::Check(result);
    }
    return item;
}

const VARIANT& StoredValueOf(const VARIANT& value)
{
    static constexpr VARIANT kNothing{};

    const VARIANT* current = ResolveVariantRef(value);
    for (int depth = 0; current; ++depth) {
        hx::Require(depth <= kMaxObjectDepth, hxheWrongType);
        VARIANT* stored = nullptr;
        if (const auto item = GetObjMgrItem(*current))
            hx::Check(item->StoredValue(&stored));
        if (!stored)
            return *current;
        current = ResolveVariantRef(*stored);
    }
    return kNothing;
}

void* detail::RequireInterface(const VARIANT& value, REFIID iid)
{
    IUnknown* object = hx::ObjectOf(value);
    hx::Require(object, hxheObjectRequired);
    void* found = nullptr;
    hx::Require(SUCCEEDED(object->QueryInterface(iid, &found)), hxheWrongInterface);
    return found;
}

void MoveVariant(VARIANT& target, hx::Variant value)
{
    hx::Check(VariantClear(&target));
    target = std::move(value);
}

void MakeVariantRef(VARIANT& target, VARIANT& source)
{
    const bool isReference = hx::HasAny(source.vt, VT_BYREF);
    MoveVariant(target, isReference ? hx::Variant(source) : hx::Variant::ReferenceTo(source));
}

void SetImageActiveFrame(IHxImage& image, LONG frameIndex, double priority)
{
    hx::api::Image(&image).Frame(frameIndex).Hold(priority);
}

void ThrowOutOfMemory()
{
    hx::Throw(hxheOutOfMemory);
}

} // namespace HXU
