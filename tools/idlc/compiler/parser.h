#pragma once

#include "tools/idlc/compiler/syntax.h"

namespace hx::idl {

/// Fills `file`, whose path is set, with the imports and declarations of its source text.
void Parse(SourceFile& file, std::string_view source);

} // namespace hx::idl
