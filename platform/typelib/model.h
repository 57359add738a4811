#pragma once

// What a type library holds, as plain values. The interface compiler fills this model, the file
// format stores it, and the COM face (ITypeLib, ITypeInfo2) presents it.

#include "platform/base/guid.h"
#include "platform/typelib/constants.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace hx::typelib {

/// The built-in OLE Automation library: IUnknown, IDispatch, IEnumVARIANT, fonts and pictures.
inline constexpr GUID kOleLibraryId = Guid("00020430-0000-0000-C000-000000000046");

/// A constant, a default value or an item of custom data.
using Value = std::variant<std::monostate, bool, std::int32_t, double, std::u16string>;

struct CustomItem {
    GUID key{};
    Value value;

    bool operator==(const CustomItem&) const = default;
};

/// Values that an author attaches to a type or a function, in the order given.
struct CustomData {
    std::vector<CustomItem> items;

    /// The value under `key`, or null.
    const Value* Find(const GUID& key) const;
    /// The text under `key`; empty when there is none or the value is no text.
    std::u16string_view Text(const GUID& key) const;
    void Set(const GUID& key, Value value);
    void Remove(const GUID& key);

    bool operator==(const CustomData&) const = default;
};

/// Names a type. Names rather than indices, so that types can be added and removed freely.
struct TypeRef {
    /// Zero for the library that holds the reference; else kOleLibraryId or one of its imports.
    GUID library{};
    std::u16string name;

    bool operator==(const TypeRef&) const = default;
};

enum class Indirection : std::uint8_t {
    Pointer,
    SafeArray,
};

// Whether a number from a file or a caller is one of the enumerators.

constexpr bool IsValid(TYPEKIND kind)
{
    return kind >= TKIND_ENUM && kind < TKIND_MAX;
}

constexpr bool IsValid(INVOKEKIND kind)
{
    return kind == INVOKE_FUNC || kind == INVOKE_PROPERTYGET || kind == INVOKE_PROPERTYPUT ||
           kind == INVOKE_PROPERTYPUTREF;
}

constexpr bool IsValid(Indirection indirection)
{
    return indirection <= Indirection::SafeArray;
}

/// The type of a parameter, result, field or alias. `IHxImage**` is {Pointer, Pointer} around
/// VT_USERDEFINED; `IDispatch*` and `IUnknown*` are plain VT_DISPATCH and VT_UNKNOWN.
struct TypeDesc {
    /// The VARTYPE of the innermost type.
    std::uint16_t vt = 0;
    /// The innermost type, when `vt` is VT_USERDEFINED.
    TypeRef ref{};
    /// Outermost first.
    std::vector<Indirection> indirections{};
    /// For a field that is a fixed-size array of all the above: the count of each dimension.
    std::vector<std::uint32_t> extents{};

    bool operator==(const TypeDesc&) const = default;
};

struct Parameter {
    std::u16string name;
    TypeDesc type;
    std::uint16_t flags = PARAMFLAG_FIN;
    /// Counts when `flags` has PARAMFLAG_FHASDEFAULT.
    Value defaultValue{};

    bool operator==(const Parameter&) const = default;
};

/// A method or one accessor of a property, as declared: in a TKIND_INTERFACE it returns VT_HRESULT
/// and may end in a retval parameter; in a TKIND_DISPATCH it returns its value.
struct Function {
    std::u16string name;
    MEMBERID id = MEMBERID_NIL;
    INVOKEKIND kind = INVOKE_FUNC;
    std::uint16_t flags = 0; ///< FUNCFLAGS
    TypeDesc result{};
    std::vector<Parameter> parameters{};
    std::u16string doc{};
    std::uint32_t helpContext = 0;
    CustomData custom{};

    bool operator==(const Function&) const = default;
};

/// A field of a record or union, or a constant of an enumeration or module.
struct Variable {
    std::u16string name;
    MEMBERID id = MEMBERID_NIL;
    std::uint16_t flags = 0; ///< VARFLAGS
    TypeDesc type{};
    /// Of a constant. Fields have none; their offsets follow from natural alignment.
    Value value{};
    std::u16string doc{};

    bool operator==(const Variable&) const = default;
};

/// The base of an interface, or an interface of a class.
struct ImplementedType {
    TypeRef ref;
    std::uint16_t flags = 0; ///< IMPLTYPEFLAG_*

    bool operator==(const ImplementedType&) const = default;
};

/// A dual interface is a TKIND_INTERFACE with TYPEFLAG_FDUAL; its dispatch view is derived.
/// An interface lists only its own functions, and a dispinterface lists properties as functions.
struct Type {
    TYPEKIND kind = TKIND_ENUM;
    std::u16string name;
    GUID guid{};
    std::uint16_t flags = 0; ///< TYPEFLAGS
    std::u16string doc{};
    std::uint32_t helpContext = 0;
    CustomData custom{};
    std::vector<ImplementedType> implemented{};
    std::vector<Function> functions{};
    std::vector<Variable> variables{};
    /// What a TKIND_ALIAS stands for.
    TypeDesc aliased{};

    bool IsDual() const { return kind == TKIND_INTERFACE && (flags & TYPEFLAG_FDUAL) != 0; }
    /// Whether late-bound callers can use it: a dispinterface or a dual interface.
    bool IsDispatch() const { return kind == TKIND_DISPATCH || IsDual(); }

    bool operator==(const Type&) const = default;
};

/// Another library that references lead into. It is looked for as `file` in the folder of the
/// importing library, then in the registry. The OLE library needs no import.
struct Import {
    GUID guid{};
    std::uint16_t majorVersion = 1;
    std::uint16_t minorVersion = 0;
    std::u16string file; ///< for example "HxImageLib.tlb"

    bool operator==(const Import&) const = default;
};

struct Library {
    GUID guid{};
    std::u16string name;
    std::uint16_t majorVersion = 1;
    std::uint16_t minorVersion = 0;
    std::uint32_t locale = 0;
    std::uint16_t flags = 0;
    std::u16string doc{};
    std::u16string helpFile{};
    std::uint32_t helpContext = 0;
    std::vector<Import> imports{};
    std::vector<Type> types{};

    bool operator==(const Library&) const = default;
};

/// The function as a late-bound caller sees it: a retval parameter becomes the result, and an
/// HRESULT result without one becomes VT_VOID.
Function ToDispatchForm(Function function);

} // namespace hx::typelib
