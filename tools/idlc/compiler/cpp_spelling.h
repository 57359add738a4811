// How the things of IDL are written in C++.
#pragma once

#include "tools/idlc/compiler/syntax.h"

namespace hx::idl {

std::string CppType(const Type& type);

/// "LONG y, BSTR* name"; with `named` false, the types alone.
std::string CppParameters(const Method& method, bool named = true);

/// A brace initialiser.
std::string CppGuid(const GUID& guid);

/// A UTF-16 string literal.
std::string CppText(std::string_view text);

/// A literal of the value's own type.
std::string CppLiteral(const Value& value);

/// An expression for a constant of the given type.
std::string CppConstant(const Expression& value, const Type& type);

/// Event interfaces have none, nor have those that are defined in C++.
bool HasWrapper(const Declaration& declaration);

/// "Image" for IHxImage.
std::string WrapperName(const Declaration& interface);

std::string HeaderOf(const SourceFile& file);

/// The header of a file's constants, enumerations and records. It is apart from that of the
/// interfaces so that any two files can use each other's types.
std::string TypesHeaderOf(const SourceFile& file);

} // namespace hx::idl
