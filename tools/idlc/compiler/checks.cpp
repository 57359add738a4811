#include "tools/idlc/compiler/checks.h"

#include "tools/idlc/compiler/cpp_spelling.h"

#include <algorithm>
#include <map>
#include <set>
#include <span>

namespace hx::idl {
namespace {

struct AttributeRule {
    std::string_view name;
    std::size_t argumentCount = 0;
};

constexpr AttributeRule kTypeAttributes[] = {
    {"uuid", 1},       {"alias_uuid", 1}, {"version", 1}, {"helpstring", 1}, {"helpcontext", 1},
    {"helpfile", 1},   {"custom", 2},     {"wrapper", 1}, {"header", 1},     {"dual"},
    {"object"},        {"oleautomation"}, {"local"},      {"hidden"},        {"restricted"},
    {"nonextensible"}, {"noncreatable"},  {"appobject"},  {"flags"},
};

constexpr AttributeRule kMemberAttributes[] = {
    {"id", 1},   {"helpstring", 1}, {"helpcontext", 1}, {"custom", 2},  {"propget"},      {"local"},
    {"propput"}, {"propputref"},    {"hidden"},         {"restricted"}, {"nonbrowsable"},
};

constexpr AttributeRule kParameterAttributes[] = {
    {"in"}, {"out"}, {"retval"}, {"optional"}, {"defaultvalue", 1}, {"size_is", 1},
};

constexpr AttributeRule kFieldAttributes[] = {{"helpstring", 1}, {"hidden"}};
constexpr AttributeRule kClassMemberAttributes[] = {{"default"}, {"source"}, {"restricted"}};

/// The keywords of C++ that make plausible names.
constexpr std::string_view kKeywords[] = {
    "auto",   "break",    "case",  "class",    "continue", "default",
    "delete", "export",   "new",   "operator", "signed",   "this",
    "switch", "template", "union", "register", "return",   "namespace",
};

void CheckEntity(const Entity& entity, std::span<const AttributeRule> rules)
{
    if (std::ranges::count(kKeywords, entity.name) != 0)
        Fail(entity.where, "'{}' is a keyword of C++", entity.name);
    for (const Attribute& attribute : entity.attributes.items) {
        const auto rule = std::ranges::find(rules, attribute.name, &AttributeRule::name);
        if (rule == rules.end())
            Fail(attribute.where, "the attribute '{}' has no meaning here", attribute.name);
        if (attribute.arguments.size() != rule->argumentCount)
            Fail(attribute.where, "'{}' takes {} argument(s)", attribute.name, rule->argumentCount);
    }
}

void CheckValueType(const Type& type)
{
    if (type.Indirections() < 0)
        Fail(type.where, "the interface '{}' can only be used through a pointer", type.name);
    if (type.IsPlain("void"))
        Fail(type.where, "a value cannot be void");
    const Declaration* declaration = type.declaration;
    if (type.pointers == 0 && declaration && !declaration->hasBody &&
        declaration->ExternalHeader().empty())
        Fail(type.where, "'{}' is opaque and can only be used through a pointer", type.name);
}

bool Suits(const Expression& value, const Type& type)
{
    const bool isText = std::holds_alternative<std::string>(value.value);
    const bool isNull = value.value == Value(std::int64_t{0});
    if (type.Category() == Category::Record && type.builtin && type.pointers == 0)
        return isText || std::holds_alternative<GUID>(value.value);
    if (std::holds_alternative<GUID>(value.value))
        return false;

    const bool isReal =
        type.VarType() == VT_R4 || type.VarType() == VT_R8 || type.VarType() == VT_DATE;
    switch (type.Category()) {
    case Category::Variant:
        return true;
    case Category::Text:
        return isText || isNull;
    case Category::Scalar:
    case Category::Boolean:
        return !isText && (isReal || !std::holds_alternative<double>(value.value));
    default:
        return isNull && !(type.Category() == Category::Record && type.pointers == 0);
    }
}

void CheckValue(const Expression& value, const Type& type)
{
    if (!Suits(value, type))
        Fail(value.where, "the value does not suit the type '{}'", type.name);
}

void CheckParameter(const Parameter& parameter, bool isLast)
{
    CheckEntity(parameter, kParameterAttributes);
    CheckValueType(parameter.type);
    if (parameter.IsOut() && parameter.type.Indirections() < 1)
        Fail(parameter.where, "the out parameter '{}' must be a pointer", parameter.name);
    if (parameter.IsResult() && !(isLast && parameter.IsOut()))
        Fail(parameter.where, "a retval parameter must be the last, and out");
    if (parameter.Default())
        CheckValue(*parameter.Default(), parameter.type);
}

void CheckMethod(const Method& method, const Declaration& interface)
{
    CheckEntity(method, kMemberAttributes);
    std::set<std::string_view> names;
    for (const Parameter& parameter : method.parameters) {
        CheckParameter(parameter, &parameter == &method.parameters.back());
        if (!names.insert(parameter.name).second)
            Fail(parameter.where, "there are two parameters '{}'", parameter.name);
    }
    if (method.IsSetter() && (method.parameters.empty() || method.ResultParameter()))
        Fail(method.where, "the last parameter of a put must be the new value");

    const bool mayBeLocal = interface.kind == DeclarationKind::Interface;
    const bool isLocal = mayBeLocal && method.attributes.Has("local");
    if (interface.IsDispatch() && !isLocal && !method.IsAutomation())
        Fail(method.where, "'{}' must return HRESULT and take Automation types{}", method.name,
             mayBeLocal ? ", or be marked [local]" : "");
}

void CheckAgainstEarlier(const Method& method, const Method& earlier, bool isDispatch)
{
    const bool isSameMember = method.name == earlier.name;
    if (isSameMember && method.CppName() == earlier.CppName())
        Fail(method.where, "'{}' is already declared at {}:{}", method.CppName(),
             earlier.where.file, earlier.where.line);
    if (!isDispatch || !method.IsAutomation() || !earlier.IsAutomation())
        return;
    if (isSameMember && method.id != earlier.id)
        Fail(method.where, "the accessors of '{}' have different ids", method.name);
    if (!isSameMember && method.id == earlier.id)
        Fail(method.where, "'{}' has the id of '{}'", method.name, earlier.name);
}

void CheckInterface(const Declaration& interface)
{
    if (interface.type.Category() != Category::Interface)
        Fail(interface.where, "the base of '{}' is not an interface", interface.name);
    const bool isDispatch = interface.IsDispatch();
    if (interface.attributes.Has("dual") && !isDispatch)
        Fail(interface.where, "a dual interface must derive from IDispatch");

    std::vector<const Method*> earlier;
    for (auto* base = interface.type.declaration; base; base = base->type.declaration) {
        for (const Method& method : base->methods)
            earlier.push_back(&method);
    }
    for (const Method& method : interface.methods) {
        CheckMethod(method, interface);
        for (const Method* other : earlier)
            CheckAgainstEarlier(method, *other, isDispatch);
        earlier.push_back(&method);
    }
}

void CheckFields(const Declaration& declaration)
{
    for (const Field& field : declaration.fields) {
        if (declaration.kind == DeclarationKind::Coclass) {
            CheckEntity(field, kClassMemberAttributes);
            if (field.type.Category() != Category::Interface)
                Fail(field.where, "'{}' is not an interface", field.name);
            continue;
        }
        CheckEntity(field, kFieldAttributes);
        if (declaration.kind == DeclarationKind::Enum)
            continue;
        CheckValueType(field.type);
        const bool isCarried = field.type.VarType() != VT_EMPTY && field.type.Indirections() <= 1;
        if (declaration.attributes.Has("uuid") && !isCarried)
            Fail(field.where, "a record with a uuid can only have fields of Automation types");
    }
}

bool NeedsUuid(const Declaration& declaration)
{
    return declaration.hasBody &&
           (declaration.IsInterface() || declaration.kind == DeclarationKind::Coclass ||
            declaration.kind == DeclarationKind::Library);
}

class Checker {
public:
    void CheckFile(const SourceFile& file)
    {
        for (const Declaration& declaration : file.declarations)
            CheckDeclaration(declaration);
        CheckIncludeOrder(file);
    }

private:
    void CheckDeclaration(const Declaration& declaration)
    {
        CheckEntity(declaration, kTypeAttributes);
        CheckIdentity(declaration);
        CheckFields(declaration);
        if (declaration.IsInterface())
            CheckInterface(declaration);
        if (declaration.kind == DeclarationKind::Constant)
            CheckValue(declaration.value, declaration.type);
        if (declaration.kind == DeclarationKind::Struct && declaration.name.empty())
            Fail(declaration.where, "a record needs a name");
        if (HasWrapper(declaration) && !wrappers_.insert(WrapperName(declaration)).second)
            Fail(declaration.where, "the wrapper name '{}' is taken; give another with wrapper()",
                 WrapperName(declaration));
    }

    void CheckIdentity(const Declaration& declaration)
    {
        if (!declaration.attributes.Has("uuid")) {
            if (NeedsUuid(declaration))
                Fail(declaration.where, "'{}' needs a uuid", declaration.name);
            return;
        }
        if (!declaration.file->library)
            Fail(declaration.where, "no file of this folder has a library statement");
        const auto [owner, isNew] = owners_.emplace(declaration.Guid(), &declaration);
        if (!isNew)
            Fail(declaration.where, "'{}' has the uuid of '{}'", declaration.name,
                 owner->second->name);
    }

    /// A header includes those of its base interfaces, so these must not lead back to it.
    void CheckIncludeOrder(const SourceFile& file)
    {
        open_.insert(&file);
        for (const Declaration& derived : file.declarations) {
            const Declaration* base = derived.IsInterface() ? derived.type.declaration : nullptr;
            if (!base || base->file == &file)
                continue;
            if (open_.contains(base->file))
                Fail(derived.where, "this file and {} derive from each other's interfaces",
                     base->file->path);
            CheckIncludeOrder(*base->file);
        }
        open_.erase(&file);
    }

    std::map<GUID, const Declaration*> owners_;
    std::set<std::string> wrappers_ = {"Unknown", "Dispatch", "Wrapper", "In", "InVariant"};
    std::set<const SourceFile*> open_;
};

} // namespace

void CheckFiles(const std::list<SourceFile>& files)
{
    Checker checker;
    for (const SourceFile& file : files)
        checker.CheckFile(file);
}

} // namespace hx::idl
