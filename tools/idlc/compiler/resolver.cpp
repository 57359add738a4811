/*
 * Links the parsed files to one another and completes their syntax trees in place. All names are
 * entered in shared tables before the first is looked up, so files and declarations may refer to
 * each other in any order. Types and constants are then resolved on demand by recursion, with
 * marks on those in progress so that a cycle is reported instead of followed forever. The tables
 * point into the files and their declarations, none of which may move during the run.
 */
#include "tools/idlc/compiler/resolver.h"

#include "tools/idlc/compiler/expression.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace hx::idl {
namespace {

/// A member without an `id` is numbered from here, in a block of its own for each derivation.
constexpr std::int32_t kFirstGeneratedId = 0x60010000;
// The loop in AssignIds adds one block for the interface itself and one for each declared
// ancestor. An interface directly on a built-in base starts at 0x60020000 and one derived from it
// at 0x60030000, so their generated numbers stay apart.
constexpr std::int32_t kIdsPerInterface = 0x10000;

const std::map<std::string_view, Value> kStandardConstants = {
    {"TRUE", true},
    {"FALSE", false},
    {"true", true},
    {"false", false},
    {"VARIANT_TRUE", true},
    {"VARIANT_FALSE", false},
    {"NULL", std::int64_t{0}},
    {"DISPID_VALUE", std::int64_t{0}},
    {"DISPID_UNKNOWN", std::int64_t{-1}},
    {"DISPID_NEWENUM", std::int64_t{-4}},
};

std::string_view FolderOf(const SourceFile& file)
{
    // `a/b/c` gives `a/b/`. Without a slash, npos + 1 wraps to 0 and the folder is empty. The
    // result is a view into `stem`, which must therefore outlive it and stay unchanged.
    return std::string_view(file.stem).substr(0, file.stem.rfind('/') + 1);
}

class Resolver {
public:
    explicit Resolver(std::list<SourceFile>& files) : files_(files) {}

    void Run()
    {
        for (SourceFile& file : files_) {
            // A forward declaration says nothing new when the definition is at hand.
            for (Declaration& declaration : file.declarations) {
                if (declaration.hasBody || declaration.attributes.Has("header"))
                    Declare(declaration);
            }
        }
        // Whether a struct lacks a definition is known once all files have been declared, and it
        // must be settled before types are looked up. Interfaces get no such treatment: using one
        // that has just a plain forward declaration is an unknown type.
        for (SourceFile& file : files_)
            DeclareOpaqueRecords(file);
        for (SourceFile& file : files_)
            ResolveFile(file);
    }

private:
    struct Constant {
        // Points into the syntax tree, so evaluating the constant also fills in its declaration.
        Expression* value;
        bool isEnumerator = false;
        bool isEvaluated = false;
        bool isInProgress = false;
    };

    void Claim(const Entity& entity)
    {
        // An enum may be anonymous, and a quote has no name at all, so several of these can
        // coexist.
        if (entity.name.empty())
            return;
        if (FindBuiltinType(entity.name) || kStandardConstants.contains(entity.name))
            Fail(entity.where, "'{}' is a name of the language", entity.name);
        // A failed emplace leaves the first entry in place, which supplies the location for the
        // message. Types, constants, enumerators, coclasses and libraries all share this one set
        // of names.
        const auto [earlier, isNew] = claimed_.emplace(entity.name, entity.where);
        if (!isNew)
            Fail(entity.where, "'{}' is already declared at {}:{}", entity.name,
                 earlier->second.file, earlier->second.line);
    }

    void Declare(Declaration& declaration)
    {
        Claim(declaration);
        switch (declaration.kind) {
        case DeclarationKind::Library:
            // Files find their library by folder, so a second one would make the choice ambiguous.
            if (!libraries_.emplace(FolderOf(*declaration.file), &declaration).second)
                Fail(declaration.where, "the folder already has a library");
            break;
        case DeclarationKind::Constant:
            constants_.emplace(declaration.name, Constant{&declaration.value});
            break;
        // A coclass reserves its name but is not entered as a type, so no parameter or field can
        // use it as one.
        case DeclarationKind::Coclass:
        case DeclarationKind::CppQuote:
            break;
        case DeclarationKind::Enum:
            for (Field& enumerator : declaration.fields) {
                Claim(enumerator);
                constants_.emplace(enumerator.name, Constant{&enumerator.value, true});
            }
            // An enum is also a type, besides bringing in its enumerators as constants.
            [[fallthrough]];
        default:
            types_.emplace(declaration.name, &declaration);
        }
    }

    void DeclareOpaqueRecords(SourceFile& file)
    {
        for (Declaration& declaration : file.declarations) {
            // Once the first forward declaration is entered, the others of the same name are
            // passed over here, so repeating one is no clash.
            if (declaration.kind == DeclarationKind::Struct && !types_.contains(declaration.name))
                Declare(declaration);
        }
    }

    void ResolveFile(SourceFile& file)
    {
        // The library may stand in any file of the folder, and a folder without one leaves the
        // field as it was.
        if (const auto library = libraries_.find(FolderOf(file)); library != libraries_.end())
            file.library = library->second;
        for (const Expression& import : file.imports)
            file.importedFiles.push_back(&FindImport(file, import));
        for (Declaration& declaration : file.declarations)
            ResolveDeclaration(declaration);
    }

    /// Beside the importing file, or else any file whose path ends as given.
    const SourceFile& FindImport(const SourceFile& importer, const Expression& import) const
    {
        const std::string& name = import.Text();
        for (const std::string& ending : {std::string(FolderOf(importer)) + name, name}) {
            for (const SourceFile& file : files_) {
                // The slash put before both sides makes whole path components match: `b.idl` finds
                // `x/b.idl` but not `x/ab.idl`. If several files fit, the first in the list is
                // taken.
                if (("/" + file.stem + ".idl").ends_with("/" + ending))
                    return file;
            }
        }
        Fail(import.where, "there is no file '{}'", name);
    }

    void ResolveDeclaration(Declaration& declaration)
    {
        ResolveAttributes(declaration.attributes);
        ResolveUnderlyingType(declaration);
        // The returned value is not needed. The call evaluates the expression in place, and
        // reports its errors, even if nothing refers to the constant.
        if (declaration.kind == DeclarationKind::Constant)
            ValueOf(declaration.name, declaration.where);

        for (Field& field : declaration.fields) {
            ResolveAttributes(field.attributes);
            if (declaration.kind == DeclarationKind::Enum)
                ValueOf(field.name, field.where);
            else
                ResolveType(field.type);
            for (Expression& extent : field.extents)
                ResolveValue(extent);
        }
        for (Method& method : declaration.methods)
            ResolveMethod(method, declaration);
        // This comes last because it reads evaluated `id` arguments and walks the chain of bases,
        // which must be bound by then.
        AssignIds(declaration);
    }

    void ResolveMethod(Method& method, const Declaration& interface)
    {
        // IsAutomation looks at the method alone, so the attribute is passed down from the
        // interface.
        if (interface.attributes.Has("local") && !method.attributes.Has("local"))
            method.attributes.Add("local", method.where);
        ResolveAttributes(method.attributes);
        ResolveType(method.result);
        for (Parameter& parameter : method.parameters) {
            ResolveAttributes(parameter.attributes);
            ResolveType(parameter.type);
        }
    }

    /// The accessors of a property share the identifier of the first.
    static void AssignIds(Declaration& interface)
    {
        std::int32_t next = kFirstGeneratedId;
        for (auto* link = &std::as_const(interface); link; link = link->type.declaration)
            next += kIdsPerInterface;

        std::map<std::string_view, std::int32_t> ids;
        for (Method& method : interface.methods) {
            const Expression* given = method.attributes.Argument("id");
            // The argument is computed before emplace looks for the name, so a second accessor
            // without an `id` uses up a number too. With a getter and a setter for Count followed
            // by Clear, on a built-in base, Count gets 0x60020000 twice and Clear gets 0x60020002.
            const auto first = ids.emplace(method.name, given ? given->Int32() : next++).first;
            method.id = given ? given->Int32() : first->second;
        }
    }

    /// The base of an interface or the meaning of a typedef, which must not lead back to it.
    void ResolveUnderlyingType(Declaration& declaration)
    {
        // Structs and enums have no underlying type, and their fields are not followed from here,
        // so a struct may hold a pointer to itself.
        if (declaration.type.name.empty())
            return;
        if (!inProgress_.insert(&declaration).second)
            Fail(declaration.where, "'{}' is defined in terms of itself", declaration.name);
        ResolveType(declaration.type);
        inProgress_.erase(&declaration);
    }

    void ResolveType(Type& type)
    {
        // A type that is already bound is left alone, so resolving it again changes nothing.
        if (type.builtin || type.declaration)
            return;
        // Elements go first because the function returns as soon as the outer name proves to be
        // built in.
        for (Type& element : type.element)
            ResolveType(element);
        type.builtin = FindBuiltinType(type.name);
        if (type.builtin)
            return;

        const auto found = types_.find(type.name);
        if (found == types_.end())
            Fail(type.where, "unknown type '{}'", type.name);
        Declaration& declaration = *found->second;
        // The target must be resolved before it is used: a typedef of a typedef is then already
        // expanded, and the bases of an interface are bound.
        ResolveUnderlyingType(declaration);
        if (declaration.kind != DeclarationKind::Typedef) {
            type.declaration = &declaration;
            return;
        }
        // The typedef is replaced by a copy of its meaning, so none remains in a resolved type.
        // With `typedef long* P;`, the type `const P*` becomes a const `long` with 1 + 1 = 2
        // pointers. The location stays that of the use, for messages.
        Type meaning = declaration.type;
        meaning.where = type.where;
        meaning.isConst |= type.isConst;
        meaning.pointers += type.pointers;
        type = std::move(meaning);
    }

    void ResolveAttributes(Attributes& attributes)
    {
        for (Attribute& attribute : attributes.items) {
            // The arguments of these two are names, but not those of constants.
            if (attribute.name == "size_is" || attribute.name == "wrapper")
                continue;
            for (Expression& argument : attribute.arguments)
                ResolveValue(argument);
        }
    }

    void ResolveValue(Expression& expression)
    {
        // Names inside the expression come back through ValueOf, which may evaluate further
        // constants in turn.
        Evaluate(expression,
                 [this](const Expression& name) { return ValueOf(name.text, name.where); });
    }

    Value ValueOf(const std::string& name, const Location& where)
    {
        if (const auto standard = kStandardConstants.find(name);
            standard != kStandardConstants.end())
            return standard->second;
        const auto found = constants_.find(name);
        if (found == constants_.end())
            Fail(where, "unknown constant '{}'", name);

        Constant& constant = found->second;
        if (!constant.isEvaluated) {
            // The mark is never cleared. Later uses do not trip over it because `isEvaluated` is
            // tested first.
            if (std::exchange(constant.isInProgress, true))
                Fail(where, "'{}' is defined in terms of itself", name);
            ResolveValue(*constant.value);
            constant.isEvaluated = true;
        }
        // Enumerators are narrowed to 32 bits: after `A = 0xFFFFFFFF`, others see A as -1, and a
        // following B without a value becomes 0.
        return constant.isEnumerator ? Value(std::int64_t{constant.value->Int32()})
                                     : constant.value->value;
    }

    std::list<SourceFile>& files_;
    std::map<std::string, Location> claimed_;
    std::map<std::string, Declaration*> types_;
    std::map<std::string, Constant> constants_;
    std::map<std::string_view, const Declaration*> libraries_;
    std::set<const Declaration*> inProgress_;
};

} // namespace

void Resolve(std::list<SourceFile>& files)
{
    Resolver(files).Run();
}

} // namespace hx::idl
