#include "tools/idlc/compiler/dependencies.h"

#include "tools/idlc/compiler/cpp_spelling.h"

#include <algorithm>

namespace hx::idl {
namespace {

void Add(DeclarationSet& used, const Type& type)
{
    if (type.declaration)
        used.emplace(type.declaration->name, type.declaration);
}

class DefinitionOrder {
public:
    explicit DefinitionOrder(const SourceFile& file) : file_(file) {}

    void Visit(const Declaration* declaration)
    {
        if (!declaration || declaration->file != &file_ || !declaration->hasBody ||
            declaration->kind == DeclarationKind::Enum || std::ranges::count(done_, declaration))
            return;
        if (std::ranges::count(open_, declaration))
            Fail(declaration->where, "'{}' contains itself", declaration->name);

        open_.push_back(declaration);
        Visit(declaration->type.declaration);
        for (const Field& field : declaration->fields) {
            if (field.type.pointers == 0)
                Visit(field.type.declaration);
        }
        open_.pop_back();
        done_.push_back(declaration);
    }

    std::vector<const Declaration*> Take() { return std::move(done_); }

private:
    const SourceFile& file_;
    std::vector<const Declaration*> open_;
    std::vector<const Declaration*> done_;
};

} // namespace

DeclarationSet UsedByMembers(const SourceFile& file)
{
    DeclarationSet used;
    for (const Declaration& interface : file.declarations) {
        for (const Method& method : interface.methods) {
            Add(used, method.result);
            for (const Parameter& parameter : method.parameters)
                Add(used, parameter.type);
        }
    }
    return used;
}

DeclarationSet UsedByData(const SourceFile& file)
{
    DeclarationSet used;
    for (const Declaration& declaration : file.declarations) {
        if (declaration.IsInterface() || declaration.kind == DeclarationKind::Coclass)
            continue;
        Add(used, declaration.type);
        for (const Field& field : declaration.fields)
            Add(used, field.type);
    }
    return used;
}

std::string DefiningHeader(const Declaration& declaration)
{
    if (declaration.attributes.Has("header"))
        return declaration.ExternalHeader();
    return declaration.IsInterface() ? HeaderOf(*declaration.file)
                                     : TypesHeaderOf(*declaration.file);
}

bool IsOnlyNamed(const Declaration& declaration)
{
    return declaration.IsInterface() ||
           (!declaration.hasBody && !declaration.attributes.Has("header"));
}

std::vector<const Declaration*> InDefinitionOrder(const SourceFile& file,
                                                  std::initializer_list<DeclarationKind> kinds)
{
    DefinitionOrder order(file);
    for (const Declaration& declaration : file.declarations) {
        if (std::ranges::count(kinds, declaration.kind))
            order.Visit(&declaration);
    }
    return order.Take();
}

} // namespace hx::idl
