// What the interface compiler generates so that an interface can be called late-bound.
#pragma once

#include "platform/automation/dispatch.h"
#include "platform/typelib/constants.h"

#include <span>

namespace hx {

/// A type library, as the registry knows it.
struct LibraryId {
    GUID guid;
    WORD majorVersion;
    WORD minorVersion;
};

namespace thunk {

/// The declared default of an optional parameter, before coercion to the parameter's type.
struct Constant {
    VARTYPE type = VT_EMPTY;
    double number = 0;
    const char16_t* text = nullptr;
};

struct Parameter {
    const char16_t* name = nullptr;
    /// With VT_BYREF when the parameter is a pointer to the value.
    VARTYPE type = VT_EMPTY;
    /// PARAMFLAG_*
    std::uint16_t flags = 0;
    /// Of an interface or a record.
    const GUID* guid = nullptr;
    /// Of a record.
    const LibraryId* library = nullptr;
    Constant fallback;

    VARTYPE ValueType() const { return type & ~VT_BYREF; }
    bool IsReference() const { return (type & VT_BYREF) != 0; }
    bool Is(std::uint16_t flag) const { return (flags & flag) != 0; }
};

/// A method or one accessor of a property.
struct Member {
    const char16_t* name;
    DISPID id;
    /// An INVOKEKIND, which has the value of the DISPATCH_ flag that selects it.
    WORD kind;
    WORD parameterCount;
    const Parameter* parameters;

    bool IsSetter() const { return (kind & (INVOKE_PROPERTYPUT | INVOKE_PROPERTYPUTREF)) != 0; }

    /// The retval parameter, or null.
    const Parameter* Result() const
    {
        const Parameter* last = parameterCount > 0 ? &parameters[parameterCount - 1] : nullptr;
        return last && last->Is(PARAMFLAG_FRETVAL) ? last : nullptr;
    }

    /// The parameters for which a late-bound caller gives arguments.
    std::span<const Parameter> Arguments() const
    {
        return {parameters, parameterCount - (Result() ? 1u : 0u)};
    }
};

/// Calls a member by its index in the table. Each of `arguments` is the address of a value: the one
/// to pass or, for a parameter that is a reference, the one to refer to.
using Call = HRESULT (*)(IDispatch* object, std::size_t member, void* const* arguments);

} // namespace thunk

/// The Automation members that an interface adds to its base. Every server has its own copy, and
/// nothing outside the server keeps its address, so unloading leaves nothing dangling.
struct DispatchTable {
    IID iid;
    LibraryId library;
    /// Null when the base is IDispatch.
    const DispatchTable* base = nullptr;
    std::span<const thunk::Member> members;
    thunk::Call call = nullptr;
};

} // namespace hx
