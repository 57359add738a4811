#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace hx::test {

struct ProgramResult {
    /// Negative when a signal ended the program.
    int exitCode;
    std::string output;
    std::string errors;
};

/// Runs a program, without a shell, and waits for it.
ProgramResult RunProgram(const std::filesystem::path& program, std::vector<std::string> arguments);

} // namespace hx::test
