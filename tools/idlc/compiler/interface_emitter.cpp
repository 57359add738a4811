#include "tools/idlc/compiler/interface_emitter.h"

#include "tools/idlc/compiler/cpp_spelling.h"
#include "tools/idlc/compiler/dependencies.h"
#include "tools/idlc/compiler/thunk_emitter.h"
#include "tools/idlc/compiler/wrapper_emitter.h"

#include <utility>

namespace hx::idl {
namespace {

std::vector<const Declaration*> InterfacesOf(const SourceFile& file)
{
    return InDefinitionOrder(file, {DeclarationKind::Interface, DeclarationKind::Dispinterface});
}

void WriteIdentifiers(CodeWriter& out, const Declaration& interface)
{
    out.Line("using Base = {};", interface.type.name);
    out.Line("static constexpr IID kIid{};", CppGuid(interface.Guid()));
    if (const Expression* alias = interface.attributes.Argument("alias_uuid"))
        out.Line("static constexpr IID kAliasIid{};", CppGuid(alias->Guid()));
    if (interface.IsDispatch())
        out.Line("static const hx::DispatchTable kDispatchTable;");
    out.Blank();

    std::set<std::string_view> written;
    for (const Method& method : interface.methods) {
        const std::string_view name =
            std::string_view(method.name).substr(method.name.starts_with('_') ? 1 : 0);
        if ((interface.IsDispatch() || method.attributes.Has("id")) && written.insert(name).second)
            out.Line("static constexpr DISPID kId{} = {};", name, method.id);
    }
    out.Blank();
}

void WriteMethods(CodeWriter& out, const Declaration& interface)
{
    std::string_view previous;
    for (const Method& method : interface.methods) {
        if (std::exchange(previous, method.name) != method.name)
            out.Doc(method.doc);
        if (interface.kind == DeclarationKind::Interface)
            out.Line("virtual {} {}({}) = 0;", CppType(method.result), method.CppName(),
                     CppParameters(method));
        else
            out.Line("virtual HRESULT {}({}) {{ return S_OK; }}", method.CppName(),
                     CppParameters(method, false));
    }
}

void WriteInterface(CodeWriter& out, const Declaration& interface)
{
    const bool isDispinterface = interface.kind == DeclarationKind::Dispinterface;
    out.Doc(interface.doc);
    out.Line("struct {} : {} {{", interface.name, interface.type.name);
    out.Indent();
    WriteIdentifiers(out, interface);
    WriteMethods(out, interface);
    if (isDispinterface)
        WriteCallerClass(out, interface);
    out.Close("};");
    out.Line("inline constexpr IID {0}_{1} = {1}::kIid;", isDispinterface ? "DIID" : "IID",
             interface.name);
    out.Blank();
}

void WriteWrapperClasses(CodeWriter& out, const SourceFile& file, const DeclarationSet& used)
{
    out.Line("namespace hx::api {{");
    for (const auto& [name, declaration] : used) {
        if (HasWrapper(*declaration))
            out.Line("class {};", WrapperName(*declaration));
    }
    out.Blank();
    for (const Declaration* interface : InterfacesOf(file)) {
        if (HasWrapper(*interface))
            WriteWrapperClass(out, *interface);
    }
    out.Line("}} // namespace hx::api");
}

std::set<std::string> HeaderIncludes(const SourceFile& file, const DeclarationSet& used)
{
    std::set<std::string> headers = {TypesHeaderOf(file)};
    for (const Declaration* interface : InterfacesOf(file)) {
        headers.insert("platform/typelib/wrapper.h");
        if (interface->type.declaration)
            headers.insert(DefiningHeader(*interface->type.declaration));
    }
    for (const auto& [name, declaration] : used) {
        if (!IsOnlyNamed(*declaration))
            headers.insert(DefiningHeader(*declaration));
    }
    headers.erase(HeaderOf(file));
    return headers;
}

} // namespace

std::string EmitHeader(const SourceFile& file)
{
    const DeclarationSet used = UsedByMembers(file);
    const std::vector<const Declaration*> interfaces = InterfacesOf(file);

    CodeWriter out(file.stem);
    out.Line("#pragma once");
    out.Includes(HeaderIncludes(file, used));
    for (const auto& [name, declaration] : used) {
        if (IsOnlyNamed(*declaration))
            out.Line("struct {};", name);
    }
    out.Blank();
    for (const Declaration* interface : interfaces)
        WriteInterface(out, *interface);
    if (!interfaces.empty())
        WriteWrapperClasses(out, file, used);

    // Last, so that two files may import each other.
    std::set<std::string> imports;
    for (const SourceFile* imported : file.importedFiles)
        imports.insert(HeaderOf(*imported));
    out.Includes(imports);
    return out.Take();
}

std::string EmitSource(const SourceFile& file)
{
    CodeWriter out(file.stem);
    const std::vector<const Declaration*> interfaces = InterfacesOf(file);
    if (interfaces.empty())
        return out.Take();

    std::set<std::string> headers = {HeaderOf(file), "platform/typelib/invoke.h",
                                     "platform/typelib/wrapper_support.h"};
    for (const auto& [name, declaration] : UsedByMembers(file)) {
        if (declaration->IsInterface())
            headers.insert(DefiningHeader(*declaration));
    }
    out.Includes(headers);

    for (const Declaration* interface : interfaces) {
        if (interface->IsDispatch())
            WriteThunks(out, *interface);
    }
    out.Line("namespace hx::api {{");
    for (const Declaration* interface : interfaces) {
        if (HasWrapper(*interface))
            WriteWrapperBodies(out, *interface);
    }
    out.Line("}} // namespace hx::api");
    return out.Take();
}

} // namespace hx::idl
