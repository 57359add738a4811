#pragma once

#include "common/module/module.h"

namespace HXU {

/// Write, or remove, the registry entries of all the module's classes; either all or none.
void RegisterClasses(const CHxModule& module, REFGUID typeLibrary);
void UnregisterClasses(const CHxModule& module, REFGUID typeLibrary);

} // namespace HXU
