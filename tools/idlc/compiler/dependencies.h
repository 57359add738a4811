#pragma once

#include "tools/idlc/compiler/syntax.h"

#include <map>

namespace hx::idl {

/// Declarations in the order of their names, which keeps generated files the same from run to run.
using DeclarationSet = std::map<std::string_view, const Declaration*>;

/// What the members of a file's interfaces refer to.
DeclarationSet UsedByMembers(const SourceFile& file);

/// What a file's records, typedefs and constants refer to.
DeclarationSet UsedByData(const SourceFile& file);

/// The header that has the whole definition.
std::string DefiningHeader(const Declaration& declaration);

/// Whether `struct Name;` is all that a header needs of it.
bool IsOnlyNamed(const Declaration& declaration);

/// A file's definitions of the given kinds, each after those that it derives from or holds.
std::vector<const Declaration*> InDefinitionOrder(const SourceFile& file,
                                                  std::initializer_list<DeclarationKind> kinds);

} // namespace hx::idl
