#pragma once

#include <filesystem>

namespace hx {

/// The file of the shared library or program whose code or data lies at `address`.
std::filesystem::path ModulePathOf(const void* address);

/// The folder of the platform library, which also holds the servers and the registry.
const std::filesystem::path& LibraryFolder();

} // namespace hx
