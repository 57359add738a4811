/*
 * Runs a program with its output sent to scratch files, and gives the child of a death test a
 * memory limit and a way out. The files are read only after the program has ended.
 */
#include "tests/support/process.h"

#include "platform/base/error.h"
#include "platform/files/file.h"
#include "tests/support/folders.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace hx::test {
namespace {

std::string TextOf(const File& file)
{
    return std::string(AsText(file.ReadAt(0, file.Size())));
}

} // namespace

ProgramResult RunProgram(const std::filesystem::path& program, std::vector<std::string> arguments)
{
    // argv points into these strings, so the insertion, which may move them, has to come first.
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // Files, unlike pipes, need no reader while the child writes. The folder is declared first, so
    // it is destroyed after both files.
    const ScratchFolder folder;
    const File output(folder / "output", File::Mode::Create);
    const File errors(folder / "errors", File::Mode::Create);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output.Descriptor(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors.Descriptor(), STDERR_FILENO);
    pid_t child = 0;
    const int failure = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);

    int status = 0;
    // A failed spawn skips the wait, as there is no child.
    Require(!failure && waitpid(child, &status, 0) == child, E_FAIL, "Cannot run " + arguments[0]);
    // An exit with 3 gives 3, an end by signal 9 gives -9.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status), TextOf(output),
            TextOf(errors)};
}

void LimitAddressSpaceTo(std::size_t allowance)
{
    long pages = 0;
    // The first field is the mapped size in pages: 1000 pages of 4096 bytes and an allowance of
    // 1000000 make a limit of 5096000.
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + rlim_t(allowance);
    const rlimit space{limit, limit};
    setrlimit(RLIMIT_AS, &space);
}

void LeaveRemovingScratchFolders(bool passed)
{
    // _exit runs no destructors, so the folders have to go first.
    RemoveOwnScratchFolders();
    _exit(passed ? 0 : 1);
}

} // namespace hx::test
