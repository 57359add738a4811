/*
 * Copies, clears, compares and reads VARIANTs, keeping one rule: a value without VT_BYREF owns its
 * text, array, object or record, and a reference owns nothing. Duplicate makes the owning copies,
 * VariantClear gives them up, and Replace joins the two for VariantCopy and VariantCopyInd.
 * Reading goes through Dereferenced, whose borrowed view ArrayOf, ObjectOf, SameValue and ValueOf
 * build on. Helpers report failure by throwing, which the copying functions turn into an HRESULT.
 */
#include "platform/automation/variant.h"

#include "platform/automation/dispatch.h"
#include "platform/automation/record_info.h"
#include "platform/base/flags.h"

#include <algorithm>

using namespace hx;

namespace {

// VT_EMPTY and VT_NULL stand only alone, and VT_VARIANT only with a flag: VT_ARRAY | VT_VARIANT
// passes, plain VT_VARIANT does not.
bool IsValidType(VARTYPE type)
{
    if (HasAny(type, VT_VECTOR | VT_RESERVED))
        return false;
    const VARTYPE base = BaseType(type);
    if (base == VT_EMPTY || base == VT_NULL)
        return type == base;
    if (base == VT_VARIANT)
        return type != base;
    return base == VT_RECORD || ValueSize(base) != 0;
}

bool IsObjectType(VARTYPE type)
{
    return type == VT_DISPATCH || type == VT_UNKNOWN;
}

/// A value with its own copy of whatever `source` owns.
VARIANT Duplicate(const VARIANT& source)
{
    Require(IsValidType(source.vt), DISP_E_BADVARTYPE);
    // The raw copy shares every pointer with `source` until a branch below replaces it or adds a
    // reference. Being a plain VARIANT, it frees nothing if one of them throws.
    VARIANT copy = source;
    if (HasAny(source.vt, VT_BYREF))
        return copy;

    if (HasAny(source.vt, VT_ARRAY)) {
        copy.parray = SafeArray::CopyOf(source.parray).Detach();
    } else if (source.vt == VT_BSTR && source.bstrVal) {
        copy.bstrVal = AllocBstr(View(source.bstrVal));
    } else if (IsObjectType(source.vt) && source.punkVal) {
        source.punkVal->AddRef();
    } else if (source.vt == VT_RECORD) {
        Require(source.pRecInfo, E_INVALIDARG);
        // The assignment detaches the temporary Variant, so `copy` ends up with the record and the
        // reference to its description.
        copy = Variant::Record(*source.pRecInfo, source.pvRecord);
    }
    return copy;
}

// `value` is complete before `target` is cleared, so a failed copy leaves the target as it was,
// and the source may lie inside what the target owns. If clearing fails, `value` frees the copy.
HRESULT Replace(VARIANT* target, Variant value)
{
    const HRESULT result = VariantClear(target);
    if (SUCCEEDED(result))
        *target = std::move(value);
    return result;
}

GUID RecordGuid(IRecordInfo* info)
{
    GUID guid{};
    if (info)
        Check(info->GetGuid(&guid));
    return guid;
}

bool SameRecord(const VARIANT& left, const VARIANT& right)
{
    // Without a description or data on both sides there is nothing to compare by content, so only
    // equal data pointers match, two nulls included.
    if (!left.pRecInfo || !left.pvRecord || !right.pvRecord)
        return left.pvRecord == right.pvRecord;
    ULONG size = 0;
    Check(left.pRecInfo->GetSize(&size));
    // The GUIDs come first because `size` describes the left record only.
    return RecordGuid(left.pRecInfo) == RecordGuid(right.pRecInfo) &&
           std::memcmp(left.pvRecord, right.pvRecord, size) == 0;
}

bool SameText(BSTR left, BSTR right)
{
    return View(left) == View(right);
}

// Both arrays must have data and equal element counts: the length is taken from `left` alone.
template <class Element, class Equal>
bool SameElements(const SAFEARRAY& left, const SAFEARRAY& right, Equal equal)
{
    const auto* first = static_cast<const Element*>(left.pvData);
    return std::equal(first, first + ElementCount(&left), static_cast<const Element*>(right.pvData),
                      equal);
}

bool SameArray(VARTYPE type, const SAFEARRAY* left, const SAFEARRAY* right)
{
    // Shapes hold counts and no lower bounds, so an array indexed 0 to 2 can equal one indexed 1
    // to 3.
    if (ShapeOf(left) != ShapeOf(right))
        return false;
    // Two null arrays also end here, before either pointer is followed.
    if (ElementCount(left) == 0)
        return true;
    if (left->cbElements != right->cbElements || !left->pvData || !right->pvData)
        return false;

    if (type == VT_VARIANT)
        return SameElements<VARIANT>(*left, *right, SameValue);
    if (type == VT_BSTR)
        return SameElements<BSTR>(*left, *right, SameText);
    if (IsObjectType(type))
        return SameElements<IUnknown*>(*left, *right, IsSameObject);
    // Equal GUIDs only establish that the records are of one type; their bytes are compared below.
    if (type == VT_RECORD) {
        ComPtr<IRecordInfo> leftInfo;
        ComPtr<IRecordInfo> rightInfo;
        Check(SafeArrayGetRecordInfo(left, leftInfo.Put()));
        Check(SafeArrayGetRecordInfo(right, rightInfo.Put()));
        if (RecordGuid(leftInfo.Get()) != RecordGuid(rightInfo.Get()))
            return false;
    }
    return std::memcmp(left->pvData, right->pvData, ElementCount(left) * left->cbElements) == 0;
}

} // namespace

HRESULT VariantClear(VARIANT* value) noexcept
{
    if (!value)
        return E_INVALIDARG;
    if (!IsValidType(value->vt))
        return DISP_E_BADVARTYPE;
    const bool ownsArray = (value->vt & (VT_ARRAY | VT_BYREF)) == VT_ARRAY;
    // Refused before anything changes, so the caller still has the whole value.
    if (ownsArray && value->parray && value->parray->cLocks != 0)
        return DISP_E_ARRAYISLOCKED;

    // Emptied first, because releasing an object can run code that looks at the value again.
    const VARIANT old = std::exchange(*value, VARIANT{});
    // A reference matches none of these branches, since its type word still carries VT_BYREF, and
    // its target stays untouched.
    if (ownsArray) {
        SafeArrayDestroy(old.parray);
    } else if (old.vt == VT_BSTR) {
        SysFreeString(old.bstrVal);
    } else if (IsObjectType(old.vt) && old.punkVal) {
        old.punkVal->Release();
    } else if (old.vt == VT_RECORD && old.pRecInfo) {
        // The description destroys the data, so its own reference is released last.
        if (old.pvRecord)
            old.pRecInfo->RecordDestroy(old.pvRecord);
        old.pRecInfo->Release();
    }
    return S_OK;
}

HRESULT VariantCopy(VARIANT* target, const VARIANT* source) noexcept
{
    if (!target || !source)
        return E_INVALIDARG;
    return target == source ? S_OK : ToHResult([&] { return Replace(target, *source); });
}

// `target` may be `source`: a reference is then replaced in place by its value. Only a null
// pointer in `source` itself is an error; one further down a chain gives VT_EMPTY.
HRESULT VariantCopyInd(VARIANT* target, const VARIANT* source) noexcept
{
    if (!target || !source || (HasAny(source->vt, VT_BYREF) && !source->byref))
        return E_INVALIDARG;
    return ToHResult([&] { return Replace(target, Variant::ValueOf(*source)); });
}

namespace hx {

VARIANT Dereferenced(const VARIANT& value) noexcept
{
    const VARIANT* resolved = FollowReferences(&value);
    if (!resolved)
        return {};
    if (!HasAny(resolved->vt, VT_BYREF))
        return *resolved;
    if (!resolved->byref)
        return {};

    VARIANT view{};
    view.vt = resolved->vt & ~VT_BYREF;
    if (HasAny(view.vt, VT_ARRAY)) {
        view.parray = *resolved->pparray;
    } else if (view.vt == VT_RECORD) {
        // A record reference carries the same two pointers as a record, so there is nothing to
        // load through it.
        view.pvRecord = resolved->pvRecord;
        view.pRecInfo = resolved->pRecInfo;
    } else {
        // For VT_BYREF | VT_I2 this loads two bytes, and the rest of the view stays zero.
        std::memcpy(ValueArea(view), resolved->byref, ValueSize(view.vt));
    }
    return view;
}

SAFEARRAY* ArrayOf(const VARIANT& value) noexcept
{
    const VARIANT view = Dereferenced(value);
    return HasAny(view.vt, VT_ARRAY) ? view.parray : nullptr;
}

IUnknown* ObjectOf(const VARIANT& value) noexcept
{
    const VARIANT view = Dereferenced(value);
    return IsObjectType(view.vt) ? view.punkVal : nullptr;
}

bool SameValue(const VARIANT& left, const VARIANT& right)
{
    const VARIANT a = Dereferenced(left);
    const VARIANT b = Dereferenced(right);
    // Nothing is coerced: 5 as VT_I4 differs from 5 as VT_I8.
    if (a.vt != b.vt)
        return false;
    if (HasAny(a.vt, VT_ARRAY))
        return SameArray(BaseType(a.vt), a.parray, b.parray);
    if (a.vt == VT_BSTR)
        return SameText(a.bstrVal, b.bstrVal);
    if (IsObjectType(a.vt))
        return IsSameObject(a.punkVal, b.punkVal);
    if (a.vt == VT_RECORD)
        return SameRecord(a, b);
    // Comparing bits makes 0.0 and -0.0 differ, while a NaN equals one with the same bits.
    return std::memcmp(ValueArea(a), ValueArea(b), ValueSize(a.vt)) == 0;
}

Variant::Variant(const VARIANT& other) : VARIANT(Duplicate(other)) {}

Variant::Variant(Bstr text) noexcept : Variant()
{
    vt = VT_BSTR;
    bstrVal = text.Detach();
}

// The cast selects the IUnknown constructor, which adds the reference; then only the type word
// needs changing.
Variant::Variant(IDispatch* object) noexcept : Variant(static_cast<IUnknown*>(object))
{
    vt = VT_DISPATCH;
}

Variant::Variant(IUnknown* object) noexcept : Variant()
{
    vt = VT_UNKNOWN;
    punkVal = ComPtr(object).Detach();
}

Variant::Variant(SafeArray array) : Variant()
{
    if (array) {
        // The type is read while `array` still holds the descriptor; after Detach it would be
        // VT_EMPTY. A null array leaves the Variant empty.
        vt = VT_ARRAY | array.ElementType();
        parray = array.Detach();
    }
}

Variant Variant::Null() noexcept
{
    Variant value;
    value.vt = VT_NULL;
    return value;
}

Variant Variant::Date(DATE date) noexcept
{
    // DATE is a plain double to C++, so the constructor marks it VT_R8 and the type is corrected
    // afterwards.
    Variant value(date);
    value.vt = VT_DATE;
    return value;
}

Variant Variant::FromError(HRESULT code) noexcept
{
    Variant value(code);
    value.vt = VT_ERROR;
    return value;
}

Variant Variant::Record(IRecordInfo& info, const void* record)
{
    Variant value;
    if (record)
        Check(info.RecordCreateCopy(record, &value.pvRecord));
    else
        value.pvRecord = info.RecordCreate();
    Require(value.pvRecord, E_OUTOFMEMORY);
    // Set only once the data exist: if a step above throws, `value` is still VT_EMPTY and its
    // destructor releases nothing.
    value.vt = VT_RECORD;
    value.pRecInfo = ComPtr(&info).Detach();
    return value;
}

Variant Variant::ReferenceTo(VARIANT& target) noexcept
{
    Variant value;
    value.vt = VT_BYREF | VT_VARIANT;
    value.pvarVal = &target;
    return value;
}

// Types match exactly, so any flag gives false. The list agrees with Variant::kOwnsNothing; adding
// a type that owns something would make ValueOf share its pointer between two owners.
bool IsPlainNumber(VARTYPE type) noexcept
{
    switch (type) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_ERROR:
    case VT_BOOL:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
        return true;
    default:
        return false;
    }
}

Variant Variant::ValueOf(const VARIANT& value)
{
    // Most values that are kept are numbers, which own nothing and refer to nothing.
    if (IsPlainNumber(value.vt))
        return Attach(value);
    // The return converts the borrowed view through the copying constructor; Attach here would
    // free what the caller still owns.
    return Dereferenced(value);
}

Variant Variant::Attach(const VARIANT& value) noexcept
{
    Variant owner;
    // The cast assigns the raw bits. Plain `owner = value` would make a second copy and leave the
    // caller's value without an owner.
    static_cast<VARIANT&>(owner) = value;
    return owner;
}

} // namespace hx
