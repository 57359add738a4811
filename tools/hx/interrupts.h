#pragma once

#include <filesystem>

namespace hx::cli {

/// Ctrl-C and SIGTERM ask the work to stop, so that it can clean up. A second signal ends the
/// process at once, after it has removed the folders that are being written.
void CatchInterrupts();

bool Interrupted();

/// Ends the process by the signal that interrupted it. A shell stops a loop only for a program
/// that the signal ended, and takes an exit status of 130 for one that caught it and went on.
[[noreturn]] void EndAsInterrupted();

/// Throws E_ABORT once the user has pressed Ctrl-C.
void RequireNotCancelled();

/// A folder of files that a second signal removes, so that it need not wait for the clean-up.
class InterruptibleFolder {
public:
    explicit InterruptibleFolder(const std::filesystem::path& folder);
    InterruptibleFolder(const InterruptibleFolder&) = delete;
    InterruptibleFolder& operator=(const InterruptibleFolder&) = delete;
    ~InterruptibleFolder();

private:
    int slot_ = -1;
};

} // namespace hx::cli
