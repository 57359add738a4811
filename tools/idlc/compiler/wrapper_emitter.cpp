#include "tools/idlc/compiler/wrapper_emitter.h"

#include "tools/idlc/compiler/cpp_spelling.h"

#include <fmt/ranges.h>

#include <algorithm>

namespace hx::idl {
namespace {

/// A parameter of a wrapper function.
struct Argument {
    std::string type;
    std::string name;
    /// What is passed to the interface.
    std::string passed;
    /// Empty when the argument is required.
    std::string fallback;
};

struct Function {
    std::string name;
    std::string resultType;
    std::vector<Argument> arguments;
    /// What is passed for the retval parameter; empty without one.
    std::string passedResult;
};

/// The type in which a client keeps a value that it receives.
std::string OwningType(const Type& type)
{
    if (type.Indirections() > 0)
        return CppType(type);
    switch (type.Category()) {
    case Category::Boolean:
        return "bool";
    case Category::Text:
        return "std::u16string";
    case Category::Variant:
        return "hx::Variant";
    case Category::Array:
        return "hx::SafeArray";
    case Category::Interface:
        if (type.builtin)
            return "api::" + type.name.substr(1);
        return HasWrapper(*type.declaration) ? "api::" + WrapperName(*type.declaration)
                                             : fmt::format("hx::ComPtr<{}>", type.name);
    default:
        return CppType(type);
    }
}

bool IsBuffer(const Parameter& parameter)
{
    const std::string type = CppType(parameter.type);
    return parameter.attributes.Has("size_is") || type == "void*" || type == "BYTE*" ||
           type == "char*" || type == "OLECHAR*";
}

/// The pointer through which the callee fills the variable that `address` points to.
std::string Receiver(const Parameter& parameter, const std::string& address)
{
    const Type value = parameter.type.Pointee();
    if (OwningType(value) == CppType(value) && !parameter.IsOptional())
        return address;
    return fmt::format("detail::Receiver<{}>({}, {})", OwningType(value), address,
                       parameter.IsIn());
}

Argument OutArgument(const Parameter& parameter)
{
    const std::string type = OwningType(parameter.type.Pointee());
    if (parameter.IsOptional())
        return {type + "*", parameter.name, Receiver(parameter, parameter.name), "nullptr"};
    return {type + "&", parameter.name, Receiver(parameter, "&" + parameter.name)};
}

Argument InArgument(const Parameter& parameter)
{
    const Type& type = parameter.type;
    const std::string& name = parameter.name;
    const bool isVariant = type.Category() == Category::Variant;
    if (IsBuffer(parameter) || type.Indirections() > (isVariant ? 1 : 0))
        return {CppType(type), name, name};

    switch (type.Category()) {
    case Category::Boolean:
        return {"bool", name, fmt::format("hx::ToVariantBool({})", name)};
    case Category::Text:
        return {"std::u16string_view", name, fmt::format("detail::ToBstr({}).Get()", name)};
    case Category::Variant:
        return {"const InVariant&", name, (type.pointers ? "" : "*") + name + ".Get()"};
    case Category::Interface:
        return {fmt::format("In<{}>", type.name), name, name + ".Get()"};
    case Category::Record:
        return {fmt::format("const {}&", type.name), name, name};
    default:
        return {CppType(type), name, name};
    }
}

std::string Fallback(const Parameter& parameter)
{
    const bool isVariant = parameter.type.Category() == Category::Variant;
    if (const Expression* value = parameter.Default())
        return isVariant ? CppLiteral(value->value) : CppConstant(*value, parameter.type);
    if (!parameter.IsOptional())
        return {};
    return isVariant ? "hx::Variant::Missing()" : "{}";
}

Argument ArgumentFor(const Parameter& parameter)
{
    if (parameter.IsOut() && !IsBuffer(parameter))
        return OutArgument(parameter);
    Argument argument = InArgument(parameter);
    argument.fallback = Fallback(parameter);
    return argument;
}

std::string FunctionName(const Method& method, const Declaration& interface)
{
    const std::string name = method.name.substr(method.name.starts_with('_') ? 1 : 0);
    if (!method.IsSetter())
        return name == WrapperName(interface) ? "Get" + name : name;

    const auto isPut = [&](const Method& other) {
        return other.name == method.name && other.Kind() == INVOKE_PROPERTYPUT;
    };
    const bool needsSuffix = !isPut(method) && std::ranges::any_of(interface.methods, isPut);
    return "Set" + name + (needsSuffix ? "Ref" : "");
}

Function FunctionFor(const Method& method, const Declaration& interface)
{
    Function function{FunctionName(method, interface),
                      method.result.IsPlain("HRESULT") ? "void" : CppType(method.result)};
    for (const Parameter& parameter : method.parameters) {
        if (parameter.IsResult() && method.result.IsPlain("HRESULT")) {
            function.resultType = OwningType(parameter.type.Pointee());
            function.passedResult = Receiver(parameter, "&result_");
        } else {
            function.arguments.push_back(ArgumentFor(parameter));
        }
    }
    return function;
}

bool IsRequired(const Argument& argument)
{
    return argument.fallback.empty();
}

std::string ArgumentList(const Function& function, bool withDefaults)
{
    std::vector<std::string> list;
    const auto end = function.arguments.end();
    for (auto argument = function.arguments.begin(); argument != end; ++argument) {
        list.push_back(argument->type + " " + argument->name);
        if (withDefaults && std::none_of(argument, end, IsRequired))
            list.back() += " = " + argument->fallback;
    }
    return fmt::to_string(fmt::join(list, ", "));
}

/// The new value comes last, so a setter's optional indices need an overload in order to be left
/// out.
void WriteSetterWithoutIndices(CodeWriter& out, const Function& setter)
{
    const auto indicesEnd = setter.arguments.end() - 1;
    const Argument& value = setter.arguments.back();
    if (setter.arguments.size() == 1 || !IsRequired(value) ||
        std::any_of(setter.arguments.begin(), indicesEnd, IsRequired))
        return;
    std::string indices;
    for (auto index = setter.arguments.begin(); index != indicesEnd; ++index)
        indices += index->fallback + ", ";
    out.Line("void {0}({1} {2}) const {{ {0}({3}{2}); }}", setter.name, value.type, value.name,
             indices);
}

std::string BaseWrapper(const Declaration& interface)
{
    for (auto* base = interface.type.declaration; base; base = base->type.declaration) {
        if (HasWrapper(*base))
            return "api::" + WrapperName(*base);
    }
    return interface.IsDispatch() ? "api::Dispatch" : "api::Unknown";
}

void WriteBody(CodeWriter& out, const Function& function, const Method& method)
{
    std::vector<std::string> passed;
    for (const Argument& argument : function.arguments)
        passed.push_back(argument.passed);
    const bool hasResult = !function.passedResult.empty();
    if (hasResult)
        passed.push_back(function.passedResult);
    const std::string call =
        fmt::format("self_->{}({})", method.CppName(), fmt::join(passed, ", "));

    out.Line("auto* const self_ = operator->();");
    if (!method.result.IsPlain("HRESULT"))
        return out.Line("return {};", call);
    if (hasResult)
        out.Line("{} result_{{}};", function.resultType);
    out.Line("const HRESULT code_ = {};", call);
    out.Line("detail::CheckCall(self_, code_);");
    if (hasResult)
        out.Line("return result_;");
}

} // namespace

void WriteWrapperClass(CodeWriter& out, const Declaration& interface)
{
    out.Line("class {0} : public Wrapper<{0}, {1}, {2}> {{", WrapperName(interface), interface.name,
             BaseWrapper(interface));
    out.Line("public:");
    out.Indent();
    out.Line("using Wrapper::Wrapper;");
    out.Line("using Wrapper::Get;");
    out.Blank();
    for (const Method& method : interface.methods) {
        const Function function = FunctionFor(method, interface);
        out.Line("{} {}({}) const;", function.resultType, function.name,
                 ArgumentList(function, true));
        if (method.IsSetter())
            WriteSetterWithoutIndices(out, function);
    }
    out.Close("};");
}

void WriteWrapperBodies(CodeWriter& out, const Declaration& interface)
{
    for (const Method& method : interface.methods) {
        const Function function = FunctionFor(method, interface);
        out.Line("{} {}::{}({}) const", function.resultType, WrapperName(interface), function.name,
                 ArgumentList(function, false));
        out.Line("{{");
        out.Indent();
        WriteBody(out, function, method);
        out.Close("}");
    }
}

} // namespace hx::idl
