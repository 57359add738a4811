#pragma once

#include "tools/idlc/compiler/syntax.h"

namespace hx::idl {

/// The header with a file's abstract interfaces and the declarations of their wrappers.
std::string EmitHeader(const SourceFile& file);

/// The source with the thunks and the bodies of the wrappers.
std::string EmitSource(const SourceFile& file);

} // namespace hx::idl
