#include "tools/idlc/compiler/cpp_spelling.h"

#include <fmt/ranges.h>

namespace hx::idl {

std::string CppType(const Type& type)
{
    return fmt::format("{}{}{}", type.isConst ? "const " : "",
                       type.builtin ? type.builtin->cppName : type.name,
                       std::string(type.pointers, '*'));
}

std::string CppParameters(const Method& method, bool named)
{
    std::vector<std::string> parameters;
    for (const Parameter& parameter : method.parameters)
        parameters.push_back(CppType(parameter.type) + (named ? " " + parameter.name : ""));
    return fmt::to_string(fmt::join(parameters, ", "));
}

std::string CppGuid(const GUID& guid)
{
    return fmt::format("{{0x{:08X}, 0x{:04X}, 0x{:04X}, {{0x{:02X}}}}}", guid.Data1, guid.Data2,
                       guid.Data3, fmt::join(guid.Data4, ", 0x"));
}

std::string CppText(std::string_view text)
{
    std::string literal = "u\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            literal += {'\\', c};
        else if (static_cast<unsigned char>(c) < ' ')
            literal += fmt::format("\\{:03o}", int{c});
        else
            literal += c;
    }
    return literal + '"';
}

std::string CppLiteral(const Value& value)
{
    if (const auto* flag = std::get_if<bool>(&value))
        return fmt::to_string(*flag);
    if (const auto* integer = std::get_if<std::int64_t>(&value))
        return fmt::to_string(*integer);
    if (const auto* real = std::get_if<double>(&value))
        return fmt::format("{:#}", *real);
    if (const auto* text = std::get_if<std::string>(&value))
        return CppText(*text);
    return CppGuid(std::get<GUID>(value));
}

std::string CppConstant(const Expression& value, const Type& type)
{
    if (type.pointers > 0)
        return "nullptr";
    switch (type.Category()) {
    case Category::Record:
        return CppGuid(value.Guid());
    case Category::Boolean:
        return CppLiteral(value.Integer() != 0);
    case Category::Scalar:
        return fmt::format("{}({})", CppType(type), CppLiteral(value.value));
    case Category::Variant:
        return CppLiteral(value.value);
    default:
        return std::holds_alternative<std::string>(value.value) ? CppText(value.Text()) : "{}";
    }
}

bool HasWrapper(const Declaration& declaration)
{
    return declaration.kind == DeclarationKind::Interface && declaration.hasBody &&
           !declaration.name.starts_with('_');
}

std::string WrapperName(const Declaration& interface)
{
    if (const Expression* given = interface.attributes.Argument("wrapper"))
        return given->text;
    for (const std::string_view prefix : {"IHx", "I"}) {
        if (interface.name.starts_with(prefix))
            return interface.name.substr(prefix.size());
    }
    return interface.name;
}

std::string HeaderOf(const SourceFile& file)
{
    return file.stem + ".h";
}

std::string TypesHeaderOf(const SourceFile& file)
{
    return file.stem + ".types.h";
}

} // namespace hx::idl
