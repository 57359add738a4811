#pragma once

#include "common/module/module.h"

namespace HXU {

/// Registers the module's classes, its type library and, with the host, its operators.
void RegisterServerWithHelp(const CHxModule& module);

/// Removes all that again, the operators first.
void UnregisterServer(const CHxModule& module);

} // namespace HXU
