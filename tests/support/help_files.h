#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace hx::test {

/// Writes a compiled help file that holds these streams, uncompressed.
void WriteHelpFile(const std::filesystem::path& path,
                   const std::map<std::string, std::string>& streams);

} // namespace hx::test
