#pragma once

#include "tools/idlc/compiler/syntax.h"

namespace hx::idl {

/// Fails on whatever in resolved files would give C++ that does not compile, or a type library or
/// an Invoke that does not do what the author meant.
void CheckFiles(const std::list<SourceFile>& files);

} // namespace hx::idl
