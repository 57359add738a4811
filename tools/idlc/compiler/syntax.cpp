/*
 * Answers the questions that the compiler asks of its syntax tree: the typed values of
 * expressions, the presence of attributes, and the automation types and C++ names that follow from
 * them. The value accessors read what evaluation has stored and fail at the expression's own
 * location if the kind does not fit. The queries about types need a type already bound to a
 * built-in or a declaration, so they belong after resolving.
 */
#include "tools/idlc/compiler/syntax.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace hx::idl {

std::int64_t Expression::Integer() const
{
    // A flag passes for an integer, true being 1 and false 0.
    if (const auto* flag = std::get_if<bool>(&value))
        return *flag;
    if (!std::holds_alternative<std::int64_t>(value))
        Fail(where, "expected an integer");
    return std::get<std::int64_t>(value);
}

std::int32_t Expression::Int32() const
{
    const std::int64_t number = Integer();
    // Both signed and unsigned spellings are accepted, from -2147483648 to 4294967295. The upper
    // half wraps, so 0xFFFFFFFF becomes -1.
    if (number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::uint32_t>::max())
        Fail(where, "{} does not fit in 32 bits", number);
    return static_cast<std::int32_t>(number);
}

const std::string& Expression::Text() const
{
    if (!std::holds_alternative<std::string>(value))
        Fail(where, "expected a text");
    return std::get<std::string>(value);
}

GUID Expression::Guid() const
{
    if (const auto* guid = std::get_if<GUID>(&value))
        return *guid;
    // A GUID may also be given as a quoted text, which is parsed here.
    const auto* spelling = std::get_if<std::string>(&value);
    const std::optional<GUID> guid = spelling ? ParseGuid(*spelling) : std::nullopt;
    if (!guid)
        Fail(where, "expected a GUID");
    return *guid;
}

bool Attributes::Has(std::string_view name) const
{
    return std::ranges::find(items, name, &Attribute::name) != items.end();
}

const Expression* Attributes::Argument(std::string_view name) const
{
    const auto found = std::ranges::find(items, name, &Attribute::name);
    // Null means either that the attribute is absent or that it has no arguments; Has tells the
    // two apart. If the attribute is repeated, the first one counts. The pointer leads into the
    // list, so it must not be kept across Add or Remove.
    return found == items.end() || found->arguments.empty() ? nullptr : &found->arguments.front();
}

void Attributes::Add(std::string name, const Location& where, std::vector<Expression> arguments)
{
    items.push_back({std::move(name), where, std::move(arguments)});
}

void Attributes::Remove(std::string_view name)
{
    std::erase_if(items, [&](const Attribute& attribute) { return attribute.name == name; });
}

Category Type::Category() const
{
    if (builtin)
        return builtin->category;
    if (declaration->IsInterface())
        return Category::Interface;
    return declaration->kind == DeclarationKind::Enum ? Category::Scalar : Category::Record;
}

int Type::Indirections() const
{
    // Interfaces are handled through pointers, so the first one is not counted: `IFoo*` gives 0
    // and `IFoo**` gives 1, while `long*` gives 1.
    return Category() == Category::Interface ? pointers - 1 : pointers;
}

Type Type::Pointee() const
{
    // Works on a copy and expects at least one pointer, as the count is not checked.
    Type pointee = *this;
    --pointee.pointers;
    return pointee;
}

VARTYPE Type::VarType() const
{
    // Pointers on the type itself do not affect the result, so callers look at Indirections as
    // well. For arrays the element decides: one of enums gives VT_ARRAY | VT_I4, but one of
    // arrays, or of pointers other than a single one to an interface, gives VT_EMPTY, which stands
    // for a type that automation cannot carry.
    if (!element.empty()) {
        const Type& item = element.front();
        const bool isCarried =
            item.VarType() != VT_EMPTY && item.Indirections() == 0 && item.element.empty();
        return isCarried ? VARTYPE(VT_ARRAY | item.VarType()) : VARTYPE(VT_EMPTY);
    }
    if (builtin)
        return builtin->vt;
    if (declaration->IsInterface())
        return declaration->IsDispatch() ? VT_DISPATCH : VT_UNKNOWN;
    if (declaration->kind == DeclarationKind::Enum)
        return VT_I4;
    // A record needs a `uuid` to count as VT_RECORD.
    return declaration->attributes.Has("uuid") ? VT_RECORD : VT_EMPTY;
}

std::uint16_t Parameter::Flags() const
{
    return (IsIn() ? PARAMFLAG_FIN : 0) | (IsOut() ? PARAMFLAG_FOUT : 0) |
           (IsResult() ? PARAMFLAG_FRETVAL : 0) | (IsOptional() ? PARAMFLAG_FOPT : 0) |
           (Default() ? PARAMFLAG_FHASDEFAULT : 0);
}

INVOKEKIND Method::Kind() const
{
    if (attributes.Has("propget"))
        return INVOKE_PROPERTYGET;
    if (attributes.Has("propput"))
        return INVOKE_PROPERTYPUT;
    return attributes.Has("propputref") ? INVOKE_PROPERTYPUTREF : INVOKE_FUNC;
}

std::string Method::CppName() const
{
    // The accessors of a property share one `name`, so the prefix is what keeps them apart in C++.
    switch (Kind()) {
    case INVOKE_PROPERTYGET:
        return "get_" + name;
    case INVOKE_PROPERTYPUT:
        return "put_" + name;
    case INVOKE_PROPERTYPUTREF:
        return "putref_" + name;
    default:
        return name;
    }
}

const Parameter* Method::ResultParameter() const
{
    // A result counts only in last place, which is where the parser puts the ones it creates.
    return !parameters.empty() && parameters.back().IsResult() ? &parameters.back() : nullptr;
}

bool Method::IsAutomation() const
{
    const auto isCarried = [](const Parameter& parameter) {
        // One level of indirection is allowed, as out parameters need: `long*` and `IFoo**` pass,
        // `long**` does not.
        return parameter.type.VarType() != VT_EMPTY && parameter.type.Indirections() <= 1 &&
               !parameter.attributes.Has("size_is");
    };
    return !attributes.Has("local") && result.IsPlain("HRESULT") &&
           std::ranges::all_of(parameters, isCarried);
}

bool Declaration::IsInterface() const
{
    return kind == DeclarationKind::Interface || kind == DeclarationKind::Dispinterface;
}

bool Declaration::IsDispatch() const
{
    // The base answers through VarType, which asks its own base in turn until a built-in type is
    // reached. The resolver has refused cycles, so this ends.
    return IsInterface() && type.VarType() == VT_DISPATCH;
}

GUID Declaration::Guid() const
{
    const Expression* uuid = attributes.Argument("uuid");
    return uuid ? uuid->Guid() : GUID{};
}

std::string Declaration::ExternalHeader() const
{
    const Expression* header = attributes.Argument("header");
    return header ? header->Text() : std::string();
}

Version VersionOf(const Declaration& library)
{
    Version version;
    const Expression* number = library.attributes.Argument("version");
    // The spelling is read, not the value, because as numbers 1.10 and 1.1 would be equal. A lone
    // `2` sets the major part and leaves the minor one at its default.
    if (number && std::sscanf(number->text.c_str(), "%hu.%hu", &version.major, &version.minor) < 1)
        Fail(number->where, "expected a version such as 1.0");
    return version;
}

} // namespace hx::idl
