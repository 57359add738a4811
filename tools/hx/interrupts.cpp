#include "tools/hx/interrupts.h"

#include "platform/base/error.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace hx::cli {
namespace {

/// The signal that came first, or 0.
volatile std::sig_atomic_t interrupted = 0;

/// The folders that a second signal removes. The handler may neither allocate nor lock, so their
/// paths live in fixed slots.
struct Slot {
    std::atomic<bool> used = false;
    char path[PATH_MAX] = {};
};
std::array<Slot, 4> slots;

/// Only system calls, since the handler may have interrupted anything. What the folder holds is
/// flat: the files of one conversion, and the drafts of the libraries' writers.
void RemoveFlatFolder(const char* path)
{
    const int folder = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    alignas(8) char entries[4096];
    for (long size; (size = syscall(SYS_getdents64, folder, entries, sizeof entries)) > 0;) {
        for (long at = 0; at < size;) {
            const auto* entry = reinterpret_cast<const dirent*>(entries + at);
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                unlinkat(folder, entry->d_name, 0);
            at += entry->d_reclen;
        }
    }
    close(folder);
    rmdir(path);
}

/// Takes the default action of the signal, which is delivered as soon as the handler returns.
void Reraise(int signal)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    kill(getpid(), signal);
}

void OnInterrupt(int signal)
{
    if (interrupted == 0) {
        interrupted = signal;
        return;
    }
    for (Slot& slot : slots) {
        if (slot.used.load())
            RemoveFlatFolder(slot.path);
    }
    Reraise(signal);
}

} // namespace

void CatchInterrupts()
{
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    // A file that outgrows its limit is then an error like any other.
    std::signal(SIGXFSZ, SIG_IGN);
}

bool Interrupted()
{
    return interrupted != 0;
}

void EndAsInterrupted()
{
    std::fflush(nullptr);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, interrupted);
    Reraise(interrupted);
    sigprocmask(SIG_UNBLOCK, &signals, nullptr);
    // Only if the signal could not end the process.
    _exit(128 + interrupted);
}

void RequireNotCancelled()
{
    Require(!Interrupted(), E_ABORT);
}

InterruptibleFolder::InterruptibleFolder(const std::filesystem::path& folder)
{
    const std::string& path = folder.native();
    if (path.size() >= PATH_MAX)
        return;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i].used.load()) {
            std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
            slots[i].used.store(true);
            slot_ = static_cast<int>(i);
            return;
        }
    }
}

InterruptibleFolder::~InterruptibleFolder()
{
    if (slot_ >= 0)
        slots[static_cast<std::size_t>(slot_)].used.store(false);
}

} // namespace hx::cli
