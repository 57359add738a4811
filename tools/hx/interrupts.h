#pragma once

#include <filesystem>

namespace hx::cli {

/// The status that a shell gives a program which Ctrl-C has ended.
constexpr int kInterruptedStatus = 130;

/// Ctrl-C and SIGTERM ask the work to stop, so that it can clean up. A second signal ends the
/// process at once, after it has removed the folders that are being written.
void CatchInterrupts();

bool Interrupted();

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
