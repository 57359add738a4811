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

/// Lets this process map no more than `allowance` bytes beyond what it maps now, so that work whose
/// memory should not grow with its input fails when it does. For a child of a death test.
void LimitAddressSpaceTo(std::size_t allowance);

/// Ends the child of a death test with 0 where `passed`, else 1, having removed its scratch
/// folders: a child that runs the test again from its start makes scratch folders of its own,
/// its fixture's among them, and leaves without the destructors that would remove them.
[[noreturn]] void LeaveRemovingScratchFolders(bool passed);

} // namespace hx::test
