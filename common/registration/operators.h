#pragma once

#include "platform/base/hresult.h"

#include <filesystem>

namespace HXU {

inline constexpr std::string_view kOperatorLibraryFile = "VeslOp.tlb";

/// Merges a server's interfaces, and the members that it adds to others, into the operator type
/// library in its folder, or takes them out again. The file is written only when that changes it;
/// after such a registration the server's help is merged into the product's.
///
/// A failure to register is also shown in a message box. So is a failure of the help, which does
/// not fail the registration.
HRESULT RegisterOperators(const std::filesystem::path& server, bool registering,
                          const std::filesystem::path& otherOperatorLibrary = {});

} // namespace HXU
