#pragma once

#include "platform/registry/registry_key.h"

// The registry as UTF-8 text:
//
//     hx registry 1
//     [CLSID\{1CEBCF9E-3672-11D4-81D4-0001022B014F}\InprocServer32]
//     ""="HxStreamLib.so"
//     "ThreadingModel"="Apartment"
//     end
//
// Within quotes, \\, \", \n and \r are escapes. The last line shows that nothing was cut off.

namespace hx {

std::string FormatRegistry(const RegistryKey& root);

/// Damaged text is REGDB_E_READREGDB.
RegistryKey ParseRegistry(std::string_view text);

} // namespace hx
