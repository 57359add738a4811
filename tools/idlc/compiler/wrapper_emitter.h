#pragma once

#include "tools/idlc/compiler/code_writer.h"
#include "tools/idlc/compiler/syntax.h"

namespace hx::idl {

/// The client wrapper of an interface. Both write within namespace hx::api.
void WriteWrapperClass(CodeWriter& out, const Declaration& interface);
void WriteWrapperBodies(CodeWriter& out, const Declaration& interface);

} // namespace hx::idl
