#pragma once

#include "tools/idlc/compiler/syntax.h"

namespace hx::idl {

/// The header with a file's enumerations, records, constants, and class and library identifiers.
std::string EmitTypesHeader(const SourceFile& file);

} // namespace hx::idl
