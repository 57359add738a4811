#pragma once

#include "platform/base/types.h"

#include <filesystem>
#include <string_view>

namespace hx {

/// Throws for a failed system call, with a detail such as `Cannot open "a.tif": Permission denied.`
/// The code is `code` if that is a failure, else the system code that matches `errorNumber`.
[[noreturn]] void ThrowFileError(int errorNumber, std::string_view verb,
                                 const std::filesystem::path& path, HRESULT code = 0);

} // namespace hx
