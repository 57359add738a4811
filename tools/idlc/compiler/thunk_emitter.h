#pragma once

#include "tools/idlc/compiler/code_writer.h"
#include "tools/idlc/compiler/syntax.h"

namespace hx::idl {

/// The hx::DispatchTable of an interface and, for a dispinterface, the bodies of its caller.
void WriteThunks(CodeWriter& out, const Declaration& interface);

/// The class within a dispinterface that calls its members on any IDispatch.
void WriteCallerClass(CodeWriter& out, const Declaration& dispinterface);

} // namespace hx::idl
