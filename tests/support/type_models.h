/*
 * Builds the values of a type library's model in single expressions: descriptions of types go into
 * accessor functions, and those into a dual interface, so that a test can write a whole interface
 * as nested calls.
 */
#pragma once

// Short ways to write down the model of a type library.

#include "platform/automation/vartype.h"
#include "platform/typelib/model.h"

namespace hx::test {

/// An identifier that no real type has.
constexpr GUID TestGuid(std::uint32_t number)
{
    return {number, 0x7E57, 0x7E57, {1, 2, 3, 4, 5, 6, 7, 8}};
}

inline typelib::TypeDesc Named(std::u16string name, const GUID& library = GUID_NULL)
{
    return {VT_USERDEFINED, {library, std::move(name)}};
}

inline typelib::TypeDesc PointerTo(typelib::TypeDesc type)
{
    // The new pointer goes to the front, so the outermost indirection comes first:
    // PointerTo(PointerTo(t)) puts two ahead of those that t had.
    type.indirections.insert(type.indirections.begin(), typelib::Indirection::Pointer);
    return type;
}

/// As a dual interface declares it.
inline typelib::Function Getter(std::u16string name, MEMBERID id, typelib::TypeDesc type)
{
    // The function itself returns an HRESULT, so the value leaves through a retval parameter, one
    // pointer deeper than `type`.
    return {std::move(name),
            id,
            INVOKE_PROPERTYGET,
            0,
            {VT_HRESULT},
            {{u"value", PointerTo(std::move(type)), PARAMFLAG_FOUT | PARAMFLAG_FRETVAL}}};
}

inline typelib::Function Setter(std::u16string name, MEMBERID id, typelib::TypeDesc type)
{
    return {
        std::move(name), id, INVOKE_PROPERTYPUT, 0, {VT_HRESULT}, {{u"value", std::move(type)}}};
}

inline typelib::Type Dual(std::u16string name, const GUID& iid,
                          std::vector<typelib::Function> functions,
                          typelib::TypeRef base = {typelib::kOleLibraryId, u"IDispatch"})
{
    return {.kind = TKIND_INTERFACE,
            .name = std::move(name),
            .guid = iid,
            .flags = TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE,
            .implemented = {{std::move(base)}},
            .functions = std::move(functions)};
}

} // namespace hx::test
