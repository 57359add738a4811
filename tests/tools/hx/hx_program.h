#pragma once

#include "platform/base/library_folder.h"
#include "tests/support/process.h"

#include <filesystem>
#include <string>
#include <vector>

namespace hx::test {

/// The client as the build installs it beside the libraries.
inline std::filesystem::path HxProgram()
{
    return LibraryFolder().parent_path() / "bin" / "hx";
}

inline ProgramResult Hx(std::vector<std::string> arguments)
{
    return RunProgram(HxProgram(), std::move(arguments));
}

} // namespace hx::test
