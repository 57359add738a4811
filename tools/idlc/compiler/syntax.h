// The tree of an IDL file. The parser builds it, with the short forms already written out; the
// fields marked "resolved" are filled in by the analysis.
#pragma once

#include "platform/base/guid.h"
#include "platform/typelib/constants.h"
#include "tools/idlc/compiler/builtin_types.h"
#include "tools/idlc/compiler/diagnostic.h"

#include <list>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace hx::idl {

struct Declaration;
struct SourceFile;

using Value = std::variant<std::int64_t, bool, double, std::string, GUID>;

struct Expression {
    enum class Kind { Literal, Name, Operation };

    Kind kind = Kind::Literal;
    Location where;
    /// The literal as written, the name or the operator.
    std::string text;
    /// Of a literal; otherwise resolved.
    Value value;
    std::vector<Expression> operands;

    /// These fail when the value is of another kind.
    std::int64_t Integer() const;
    const std::string& Text() const;
    GUID Guid() const;
    /// Unsigned values keep their bits, so that 0xFFFF0000 can be a flag.
    std::int32_t Int32() const;
};

struct Attribute {
    std::string name;
    Location where;
    std::vector<Expression> arguments;
};

struct Attributes {
    std::vector<Attribute> items;

    bool Has(std::string_view name) const;
    /// The attribute's first argument; null when it is absent.
    const Expression* Argument(std::string_view name) const;
    void Add(std::string name, const Location& where, std::vector<Expression> arguments = {});
    void Remove(std::string_view name);
};

/// A use of a type. The analysis replaces a typedef by what it stands for.
struct Type {
    std::string name;
    Location where;
    bool isConst = false;
    int pointers = 0;
    /// The one element type of a SAFEARRAY.
    std::vector<Type> element;

    /// Resolved: one of the two.
    const BuiltinType* builtin = nullptr;
    const Declaration* declaration = nullptr;

    idl::Category Category() const;
    /// The number of `*`, not counting the one that every interface pointer has.
    int Indirections() const;
    Type Pointee() const;
    /// The VARIANT type of a value, whatever points to it; VT_EMPTY when there is none.
    VARTYPE VarType() const;
    bool IsPlain(std::string_view builtinName) const
    {
        return pointers == 0 && name == builtinName;
    }
};

/// What everything that is declared has.
struct Entity {
    std::string name;
    Location where;
    std::string doc;
    Attributes attributes;
};

struct Parameter : Entity {
    Type type;

    bool IsOut() const { return attributes.Has("out"); }
    bool IsIn() const { return attributes.Has("in") || !IsOut(); }
    bool IsResult() const { return attributes.Has("retval"); }
    bool IsOptional() const { return attributes.Has("optional") || Default(); }
    const Expression* Default() const { return attributes.Argument("defaultvalue"); }
    /// PARAMFLAG_*
    std::uint16_t Flags() const;
};

/// A method or one accessor of a property. Members of a dispinterface have this form too: they
/// return HRESULT, and their value in a last parameter.
struct Method : Entity {
    Type result;
    std::vector<Parameter> parameters;
    /// Resolved.
    std::int32_t id = 0;

    INVOKEKIND Kind() const;
    bool IsSetter() const
    {
        return Kind() == INVOKE_PROPERTYPUT || Kind() == INVOKE_PROPERTYPUTREF;
    }
    /// "get_Width" for the getter of Width.
    std::string CppName() const;
    /// The retval parameter, or null.
    const Parameter* ResultParameter() const;
    /// Whether it is not local and a VARIANT can carry each of its parameters.
    bool IsAutomation() const;
};

/// A field of a record, an enumerator, or an interface of a class.
struct Field : Entity {
    Type type;
    std::vector<Expression> extents;
    /// Of an enumerator.
    Expression value;
};

enum class DeclarationKind {
    Library,
    Interface,
    Dispinterface,
    Coclass,
    Enum,
    Struct,
    Typedef,
    Constant,
    CppQuote,
};

struct Declaration : Entity {
    DeclarationKind kind = DeclarationKind::Interface;
    const SourceFile* file = nullptr;
    /// False for `interface IFoo;` and `struct Foo;`.
    bool hasBody = true;
    /// The base of an interface, the meaning of a typedef or the type of a constant.
    Type type;
    /// Of a constant or a quote.
    Expression value;
    std::vector<Field> fields;
    std::vector<Method> methods;

    bool IsInterface() const;
    /// Whether it is a dispinterface or derives from IDispatch.
    bool IsDispatch() const;
    /// Zero without a `uuid`.
    GUID Guid() const;
    /// The header of a type that is defined in C++; empty for any other.
    std::string ExternalHeader() const;
};

struct SourceFile {
    /// As shown in diagnostics.
    std::string path;
    /// What the generated files are named after: "interfaces/host/image".
    std::string stem;
    std::vector<Expression> imports;
    std::list<Declaration> declarations;

    /// Resolved: the library of the file's folder, if it has one.
    const Declaration* library = nullptr;
    /// Resolved.
    std::vector<const SourceFile*> importedFiles;
};

struct Version {
    std::uint16_t major = 1;
    std::uint16_t minor = 0;
};

Version VersionOf(const Declaration& library);

} // namespace hx::idl
