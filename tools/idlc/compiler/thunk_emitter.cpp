#include "tools/idlc/compiler/thunk_emitter.h"

#include "tools/idlc/compiler/cpp_spelling.h"

#include <fmt/ranges.h>

#include <map>

namespace hx::idl {
namespace {

using Members = std::vector<const Method*>;

Members AutomationMembers(const Declaration& interface)
{
    Members members;
    for (const Method& method : interface.methods) {
        if (method.IsAutomation())
            members.push_back(&method);
    }
    return members;
}

bool IsReference(const Parameter& parameter)
{
    return parameter.type.Indirections() > 0;
}

std::string DefaultInitializer(const Parameter& parameter)
{
    const Value& value = parameter.Default()->value;
    if (const auto* text = std::get_if<std::string>(&value))
        return fmt::format("{{VT_BSTR, 0, {}}}", CppText(*text));
    if (const auto* flag = std::get_if<bool>(&value); flag)
        return fmt::format("{{VT_BOOL, {}}}", int{*flag});
    if (std::holds_alternative<double>(value))
        return fmt::format("{{VT_R8, {}}}", CppLiteral(value));

    const Category category = parameter.type.Category();
    if (category != Category::Scalar && category != Category::Boolean &&
        category != Category::Variant)
        return "{}";
    return fmt::format("{{VT_I4, {}}}", parameter.Default()->Int32());
}

std::string ParameterInitializer(const Parameter& parameter)
{
    const Type& type = parameter.type;
    std::string fields =
        fmt::format(".name = {}, .type = {:#x}, .flags = {:#x}", CppText(parameter.name),
                    type.VarType() | (IsReference(parameter) ? VT_BYREF : 0), parameter.Flags());
    if (type.Category() == Category::Interface)
        fields += fmt::format(", .guid = &{}::kIid", type.name);
    if (type.Category() == Category::Record)
        fields += fmt::format(", .guid = &{}::kGuid, .library = &k{}", type.name,
                              type.declaration->file->library->name);
    if (parameter.Default())
        fields += ", .fallback = " + DefaultInitializer(parameter);
    return fields;
}

/// The interface's own library, and those that describe the records of its parameters.
void WriteLibraries(CodeWriter& out, const Declaration& interface, const Members& members)
{
    std::map<std::string_view, const Declaration*> libraries;
    const auto add = [&](const Declaration& type) {
        libraries.emplace(type.file->library->name, type.file->library);
    };
    add(interface);
    for (const Method* method : members) {
        for (const Parameter& parameter : method->parameters) {
            if (parameter.type.Category() == Category::Record)
                add(*parameter.type.declaration);
        }
    }
    for (const auto& [name, library] : libraries) {
        const Version version = VersionOf(*library);
        out.Line("constexpr hx::LibraryId k{}{{{}, {}, {}}};", name, CppGuid(library->Guid()),
                 version.major, version.minor);
    }
    out.Blank();
}

void WriteMemberTable(CodeWriter& out, const Members& members)
{
    out.Line("constexpr hx::thunk::Parameter kParameters[] = {{");
    out.Indent();
    for (const Method* method : members) {
        for (const Parameter& parameter : method->parameters)
            out.Line("{{{}}},", ParameterInitializer(parameter));
    }
    out.Line("{{}},");
    out.Close("};");

    out.Line("constexpr hx::thunk::Member kMembers[] = {{");
    out.Indent();
    std::size_t offset = 0;
    for (const Method* method : members) {
        out.Line("{{{}, {}, {}, {}, kParameters + {}}},", CppText(method->name), method->id,
                 int{method->Kind()}, method->parameters.size(), offset);
        offset += method->parameters.size();
    }
    out.Close("};");
}

void WriteCallFunction(CodeWriter& out, const Declaration& interface, const Members& members)
{
    out.Line(
        "HRESULT Call(IDispatch* object, std::size_t member, [[maybe_unused]] void* const* a)");
    out.Line("{{");
    out.Indent();
    out.Line("auto* const self = static_cast<{}*>(object);", interface.name);
    out.Line("switch (member) {{");
    for (std::size_t index = 0; index < members.size(); ++index) {
        std::vector<std::string> arguments;
        for (const Parameter& parameter : members[index]->parameters) {
            const std::string type = CppType(parameter.type);
            arguments.push_back(
                IsReference(parameter)
                    ? fmt::format("static_cast<{}>(a[{}])", type, arguments.size())
                    : fmt::format("*static_cast<{}*>(a[{}])", type, arguments.size()));
        }
        out.Line("case {}: return self->{}({});", index, members[index]->CppName(),
                 fmt::join(arguments, ", "));
    }
    out.Line("}}");
    out.Line("return E_UNEXPECTED;");
    out.Close("}");
}

void WriteCallerBodies(CodeWriter& out, const Declaration& interface, const Members& members)
{
    for (std::size_t index = 0; index < members.size(); ++index) {
        const Method& method = *members[index];
        std::vector<std::string> addresses;
        for (const Parameter& parameter : method.parameters)
            addresses.push_back((IsReference(parameter) ? "" : "&") + parameter.name);

        out.Line("HRESULT {}::Caller::{}({}) const", interface.name, method.CppName(),
                 CppParameters(method));
        out.Line("{{");
        out.Indent();
        out.Line("return hx::thunk::Send(target_, thunks{}::kMembers[{}], {{{}}});", interface.name,
                 index, fmt::join(addresses, ", "));
        out.Close("}");
    }
}

} // namespace

void WriteThunks(CodeWriter& out, const Declaration& interface)
{
    const Members members = AutomationMembers(interface);
    const std::string scope = "thunks" + interface.name;
    out.Line("namespace {{");
    out.Line("namespace {} {{", scope);
    WriteLibraries(out, interface, members);
    if (!members.empty()) {
        WriteMemberTable(out, members);
        WriteCallFunction(out, interface, members);
    }
    out.Line("}} // namespace {}", scope);
    out.Line("}} // namespace");
    out.Blank();

    const Declaration* base = interface.type.declaration;
    out.Line("constinit const hx::DispatchTable {}::kDispatchTable{{", interface.name);
    out.Indent();
    out.Line("kIid, {}::k{}, {},", scope, interface.file->library->name,
             base && base->hasBody ? "&Base::kDispatchTable" : "nullptr");
    if (!members.empty())
        out.Line("{0}::kMembers, {0}::Call,", scope);
    out.Close("};");

    if (interface.kind == DeclarationKind::Dispinterface)
        WriteCallerBodies(out, interface, members);
}

void WriteCallerClass(CodeWriter& out, const Declaration& dispinterface)
{
    out.Doc("Calls the members through Invoke; see hx::SinkCaller.");
    out.Line("struct Caller {{");
    out.Indent();
    out.Line("IDispatch* target_;");
    out.Line("const Caller* operator->() const {{ return this; }}");
    for (const Method& method : dispinterface.methods)
        out.Line("HRESULT {}({}) const;", method.CppName(), CppParameters(method));
    out.Close("};");
}

} // namespace hx::idl
