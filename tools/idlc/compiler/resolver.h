#pragma once

#include "tools/idlc/compiler/syntax.h"

namespace hx::idl {

/// Binds every name in the files, which share one namespace, computes every value, and gives each
/// member its DISPID and each file its library.
void Resolve(std::list<SourceFile>& files);

} // namespace hx::idl
