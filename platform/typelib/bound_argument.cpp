/*
 * Finds the address that a thunk passes for one argument of a late-bound call, and afterwards
 * carries the result back. Bind chooses between the caller's own storage, a converted copy and the
 * declared default. Whatever must be held goes through Hold into copy_, so the address is good
 * only while the BoundArgument lives and is not bound again. BindTyped notes in reference_ a
 * caller's variable that the copy stands in for, and WriteBack, run after the call, moves the
 * result there. Failures leave as thrown HRESULTs.
 */
#include "platform/typelib/bound_argument.h"

#include "platform/automation/record_info.h"
#include "platform/typelib/type_info.h"

#include <algorithm>

namespace hx::thunk {
namespace {

bool IsObject(VARTYPE type)
{
    return type == VT_DISPATCH || type == VT_UNKNOWN;
}

/// Only this marker stands for an argument that was left out; VT_EMPTY is a value.
bool IsOmitted(const VARIANT& given)
{
    const VARIANT value = Dereferenced(given);
    return value.vt == VT_ERROR && value.scode == DISP_E_PARAMNOTFOUND;
}

Variant Zero(const Parameter& parameter)
{
    const VARTYPE type = parameter.ValueType();
    if (type == VT_RECORD)
        return Variant::Record(*RecordInfoOf(parameter), nullptr);
    Variant zero;
    // A VARIANT cannot hold another one by value, so the zero of a VT_VARIANT parameter is an
    // empty one. For other types only the tag is set.
    zero.vt = type == VT_VARIANT ? VT_EMPTY : type;
    return zero;
}

Variant DefaultValue(const Parameter& parameter)
{
    const Constant& constant = parameter.fallback;
    const bool isVariant = parameter.ValueType() == VT_VARIANT;
    // Without a declared default, an optional VARIANT receives the omitted marker so that the
    // callee can tell; a typed parameter has no room for it and gets zero.
    if (constant.type == VT_EMPTY)
        return isVariant && parameter.Is(PARAMFLAG_FOPT) ? Variant::Missing() : Zero(parameter);

    // Numbers are stored as double, so they first take their declared type: a VARIANT parameter
    // with the constant {VT_I4, 5} receives a VT_I4 of 5, not a double.
    const Variant value = constant.text ? Variant(constant.text)
                                        : ChangeType(Variant(constant.number), constant.type);
    return isVariant ? value : ChangeType(value, parameter.ValueType());
}

Variant ToInterface(const VARIANT& value, const Parameter& parameter)
{
    Require(IsObject(value.vt), DISP_E_TYPEMISMATCH);
    Variant object = Zero(parameter);
    // The byref member overlays punkVal, so the queried pointer lands in the VARIANT that Zero has
    // already tagged, and the Variant owns the reference. A null object skips the query and stays
    // null.
    if (value.punkVal && FAILED(value.punkVal->QueryInterface(*parameter.guid, &object.byref)))
        Throw(DISP_E_TYPEMISMATCH);
    return object;
}

/// Whether the callee can use a dereferenced value as it is. An object never can: it has to be
/// asked for the interface.
bool IsExact(const VARIANT& value, const Parameter& parameter)
{
    if (value.vt != parameter.ValueType() || IsObject(value.vt))
        return false;
    GUID guid{};
    // All records share one VARTYPE, so only the GUID tells whether two are the same structure.
    return value.vt != VT_RECORD ||
           (value.pvRecord && value.pRecInfo && SUCCEEDED(value.pRecInfo->GetGuid(&guid)) &&
            guid == *parameter.guid);
}

/// Whether a caller's typed variable can take what the parameter gives back.
bool CanReceive(const VARIANT& reference, const Parameter& parameter)
{
    const VARIANT value = Dereferenced(reference);
    // Two object types may differ here because WriteBack converts between them.
    return IsExact(value, parameter) || (IsObject(value.vt) && IsObject(parameter.ValueType()));
}

} // namespace

ComPtr<IRecordInfo> RecordInfoOf(const Parameter& parameter)
{
    const LibraryId& library = *parameter.library;
    ComPtr<IRecordInfo> info;
    Check(GetRecordInfoFromGuids(library.guid, library.majorVersion, library.minorVersion,
                                 LOCALE_NEUTRAL, *parameter.guid, info.Put()));
    return info;
}

void* ValueAddress(VARIANT& holder, VARTYPE type)
{
    if (type == VT_VARIANT)
        return &holder;
    // The simple values share one union, so the address of llVal serves for each of them. A record
    // lies outside the VARIANT, behind its pointer.
    return type == VT_RECORD ? holder.pvRecord : &holder.llVal;
}

std::size_t HeldSize(const VARIANT& holder, const Parameter& parameter)
{
    const VARTYPE type = parameter.ValueType();
    // The value of an array is the SAFEARRAY pointer, whatever the element type.
    if (type != VT_RECORD)
        return (type & VT_ARRAY) != 0 ? sizeof(SAFEARRAY*) : ValueSize(type);
    ULONG size = 0;
    Check(holder.pRecInfo->GetSize(&size));
    return size;
}

Variant Convert(const VARIANT& value, const Parameter& parameter)
{
    if (IsObject(parameter.ValueType()))
        return ToInterface(value, parameter);
    if (parameter.ValueType() == VT_VARIANT || IsExact(value, parameter))
        return value;
    Require(parameter.ValueType() != VT_RECORD, DISP_E_TYPEMISMATCH);
    return ChangeType(value, parameter.ValueType());
}

void* BoundArgument::Bind(const Parameter& parameter, VARIANT* given)
{
    parameter_ = &parameter;
    const bool isOptional = parameter.Is(PARAMFLAG_FOPT);
    const bool isVariant = parameter.ValueType() == VT_VARIANT;
    if (given && !IsOmitted(*given))
        return isVariant ? BindVariant(*given) : BindTyped(*given);

    // A VARIANT can carry the marker itself, and the callee decides what it means.
    if (given && isVariant && !isOptional)
        return BindVariant(*given);
    // Callers take a mismatch as their cue to try again with the null object.
    Require(!given || isOptional || !IsObject(parameter.ValueType()), DISP_E_TYPEMISMATCH);
    // A retval parameter passes here too: its argument is absent, and the zero value held below is
    // the storage that TakeValue later empties.
    Require(isOptional || parameter.Is(PARAMFLAG_FRETVAL), DISP_E_PARAMNOTOPTIONAL);
    return Hold(DefaultValue(parameter));
}

void* BoundArgument::BindVariant(VARIANT& given)
{
    if (!parameter_->IsReference())
        return &given;
    // The callee needs a VARIANT to refer to, and the caller gave none. It works on a copy, and as
    // reference_ stays null, nothing is written back.
    if (given.vt != (VT_BYREF | VT_VARIANT))
        return Hold(parameter_->Is(PARAMFLAG_FIN) ? Variant(given) : Variant());

    VARIANT* const variable = FollowReferences(&given);
    Require(variable, E_POINTER);
    // A callee overwrites a pure out parameter without freeing what was there, so the old value
    // goes first.
    if (!parameter_->Is(PARAMFLAG_FIN))
        Check(VariantClear(variable));
    return variable;
}

void* BoundArgument::BindTyped(VARIANT& given)
{
    const Parameter& parameter = *parameter_;
    VARIANT* const variable = FollowReferences(&given);
    const bool isTypedReference = variable && (variable->vt & VT_BYREF) != 0;
    Require(variable && (!isTypedReference || variable->byref), E_POINTER);

    const bool isWrittenBack = parameter.Is(PARAMFLAG_FOUT) && (given.vt & VT_BYREF) != 0;
    // An in/out parameter shares storage only if the caller passed a reference; otherwise the
    // callee would change an argument given by value. A pure out parameter gets a zeroed copy.
    const bool mayShare =
        parameter.Is(PARAMFLAG_FIN) && (isWrittenBack || !parameter.Is(PARAMFLAG_FOUT));
    const VARIANT value = Dereferenced(*variable);
    if (mayShare && IsExact(value, parameter))
        return isTypedReference ? variable->byref : ValueAddress(*variable, value.vt);

    if (isWrittenBack) {
        // Checked before the call, so that a mismatch is reported before the callee has done
        // anything. A plain VARIANT can take any type.
        Require(!isTypedReference || CanReceive(*variable, parameter), DISP_E_TYPEMISMATCH);
        reference_ = variable;
    }
    // A script's variable is empty until it first receives something.
    const bool isUnset = isWrittenBack && value.vt == VT_EMPTY;
    return Hold(parameter.Is(PARAMFLAG_FIN) && !isUnset ? Convert(value, parameter)
                                                        : Zero(parameter));
}

void* BoundArgument::Hold(Variant value)
{
    // The address must be taken after the move, since most values lie inside copy_ itself.
    copy_ = std::move(value);
    return ValueAddress(copy_, parameter_->ValueType());
}

void BoundArgument::WriteBack()
{
    if (!reference_)
        return;
    if ((reference_->vt & VT_BYREF) == 0) {
        // The old value is freed first; Detach then passes ownership on, so copy_ does not free
        // the new one.
        Check(VariantClear(reference_));
        *reference_ = copy_.Detach();
        return;
    }
    const VARTYPE type = reference_->vt & ~VT_BYREF;
    if (copy_.vt != type)
        copy_ = ChangeType(copy_, type);
    // The copy is left with the variable's old value, and frees it.
    auto* const value = static_cast<std::byte*>(ValueAddress(copy_, type));
    // HeldSize goes by the parameter's type. That still fits after the conversion above, which
    // happens only between object types, both of them pointers.
    std::swap_ranges(value, value + HeldSize(copy_, *parameter_),
                     static_cast<std::byte*>(reference_->byref));
}

} // namespace hx::thunk
