#pragma once

#include "platform/registry/registry_key.h"

#include <map>

// Registry scripts, in UTF-8:
//
//     HKCR {
//         NoRemove CLSID {
//             ForceRemove {1CEBCF9E-3672-11D4-81D4-0001022B014F} = s 'HxStream Class' {
//                 InprocServer32 = s '%MODULE%' { val ThreadingModel = s 'Apartment' }
//             }
//         }
//     }
//
// White space separates all tokens. Within quotes, '' is a quote. In any name or text, %NAME% is a
// replacement and %% a percent sign. A faulty script is E_INVALIDARG and changes nothing.
//
//     Registry::System().Update([&](RegistryKey& root) { RegisterScript(root, script, {...}); });

namespace hx {

using ScriptReplacements = std::map<std::string, std::u16string, std::less<>>;

/// Creates the keys and sets the values. A ForceRemove key starts empty.
void RegisterScript(RegistryKey& root, std::string_view script,
                    const ScriptReplacements& replacements = {});

/// Removes the named values, each ForceRemove key whole, and each other key that is not marked
/// NoRemove and has no subkeys left.
void UnregisterScript(RegistryKey& root, std::string_view script,
                      const ScriptReplacements& replacements = {});

} // namespace hx
