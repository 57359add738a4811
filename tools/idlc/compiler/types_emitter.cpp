#include "tools/idlc/compiler/types_emitter.h"

#include "tools/idlc/compiler/code_writer.h"
#include "tools/idlc/compiler/cpp_spelling.h"
#include "tools/idlc/compiler/dependencies.h"

#include <algorithm>

namespace hx::idl {
namespace {

bool NeedsVariantHeader(const Declaration& declaration)
{
    const auto isOwning = [](const Type& type) {
        return type.builtin && type.Category() != Category::Scalar;
    };
    if (declaration.kind == DeclarationKind::Typedef)
        return isOwning(declaration.type);
    return declaration.kind == DeclarationKind::Struct &&
           std::ranges::any_of(declaration.fields, isOwning, &Field::type);
}

void WriteFlagOperators(CodeWriter& out, const std::string& name)
{
    for (const char symbol : {'|', '&', '^'}) {
        out.Line("constexpr {0} operator{1}({0} a, {0} b) {{ return {0}(LONG(a) {1} LONG(b)); }}",
                 name, symbol);
        out.Line("constexpr {0}& operator{1}=({0}& a, {0} b) {{ return a = a {1} b; }}", name,
                 symbol);
    }
    out.Line("constexpr {0} operator~({0} a) {{ return {0}(~LONG(a)); }}", name);
    out.Blank();
}

void WriteEnum(CodeWriter& out, const Declaration& enumeration)
{
    out.Doc(enumeration.doc);
    out.Line("enum {} : LONG {{", enumeration.name);
    out.Indent();
    for (const Field& enumerator : enumeration.fields) {
        out.Doc(enumerator.doc);
        out.Line("{} = {},", enumerator.name, enumerator.value.Int32());
    }
    out.Close("};");
    if (enumeration.attributes.Has("flags") || enumeration.name.find("Flags") != std::string::npos)
        WriteFlagOperators(out, enumeration.name);
}

void WriteRecord(CodeWriter& out, const Declaration& record)
{
    out.Doc(record.doc);
    out.Line("struct {} {{", record.name);
    out.Indent();
    if (record.attributes.Has("uuid")) {
        out.Line("static constexpr GUID kGuid{};", CppGuid(record.Guid()));
        out.Line("static constexpr GUID kLibid{};", CppGuid(record.file->library->Guid()));
        out.Blank();
    }
    for (const Field& field : record.fields) {
        std::string extents;
        for (const Expression& extent : field.extents)
            extents += fmt::format("[{}]", extent.Int32());
        out.Doc(field.doc);
        out.Line("{} {}{};", CppType(field.type), field.name, extents);
    }
    out.Blank();
    out.Line("bool operator==(const {}&) const = default;", record.name);
    out.Close("};");
}

std::string ConstantType(const Type& type)
{
    if (type.Category() == Category::Text)
        return "LPCOLESTR";
    return type.Category() == Category::Boolean ? "bool" : CppType(type);
}

void WriteOneLiner(CodeWriter& out, const Declaration& declaration)
{
    switch (declaration.kind) {
    case DeclarationKind::Constant:
        out.Doc(declaration.doc);
        return out.Line("inline constexpr {} {} = {};", ConstantType(declaration.type),
                        declaration.name, CppConstant(declaration.value, declaration.type));
    case DeclarationKind::Typedef:
        out.Doc(declaration.doc);
        return out.Line("using {} = {};", declaration.name, CppType(declaration.type));
    case DeclarationKind::Coclass:
        out.Doc(declaration.doc);
        return out.Line("inline constexpr CLSID CLSID_{}{};", declaration.name,
                        CppGuid(declaration.Guid()));
    case DeclarationKind::Library:
        out.Doc(declaration.doc);
        return out.Line("inline constexpr GUID LIBID_{}{};", declaration.name,
                        CppGuid(declaration.Guid()));
    case DeclarationKind::CppQuote:
        return out.Line("{}", declaration.value.Text());
    default:
        return;
    }
}

void WriteDependencies(CodeWriter& out, const SourceFile& file)
{
    std::set<std::string> headers;
    if (std::ranges::any_of(file.declarations, NeedsVariantHeader))
        headers.insert("platform/automation/variant.h");
    for (const auto& [name, used] : UsedByData(file)) {
        if (!IsOnlyNamed(*used))
            headers.insert(DefiningHeader(*used));
        if (used->kind != DeclarationKind::Enum)
            out.Line("struct {};", name);
    }
    headers.erase(TypesHeaderOf(file));
    out.Includes(headers);
}

} // namespace

std::string EmitTypesHeader(const SourceFile& file)
{
    CodeWriter out(file.stem);
    out.Line("#pragma once");
    out.Includes({"platform/automation/vartype.h", "platform/base/guid.h"});

    // Enumerations come before the includes, which may lead back here.
    for (const Declaration& declaration : file.declarations) {
        if (declaration.kind == DeclarationKind::Enum)
            WriteEnum(out, declaration);
    }
    WriteDependencies(out, file);
    for (const Declaration* record : InDefinitionOrder(file, {DeclarationKind::Struct}))
        WriteRecord(out, *record);
    for (const Declaration& declaration : file.declarations)
        WriteOneLiner(out, declaration);
    return out.Take();
}

} // namespace hx::idl
