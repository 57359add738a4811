/*
 * Stages output in a hidden folder made inside the destination folder, so that publishing a file
 * is mostly a rename within one directory. Construction clears the folders of dead processes and
 * then makes its own. `Publish` checks each destination before it moves the first file, and the
 * destructor removes whatever is left.
 */
#include "tools/hx/staging_folder.h"

#include "platform/files/replacement.h"
#include "platform/text/strings.h"
#include "tools/hx/failure.h"

#include <fmt/format.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <vector>

namespace hx::cli {

namespace fs = std::filesystem;

namespace {

/// As when a file is written in place, a link is followed and the permissions are kept.
void MoveOver(const fs::path& file, const fs::path& destination)
{
    // A rename would replace the link itself, not the file it points to.
    if (fs::is_symlink(destination))
        return CopyFile(file, destination);
    // Set before the rename, so the file never appears under its final name with other
    // permissions.
    if (fs::exists(destination))
        fs::permissions(file, fs::status(destination).permissions() & fs::perms::all);
    fs::rename(file, destination);
}

constexpr std::string_view kPrefix = ".hx-";

/// The process that made a staging folder of this name, or 0 if none did.
pid_t OwnerOf(std::string_view name)
{
    // `.hx-4711-a1B2c3` gives 4711; a number too large for `pid_t`, or one with no dash after it,
    // gives 0.
    if (!name.starts_with(kPrefix))
        return 0;
    name.remove_prefix(kPrefix.size());
    pid_t owner = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), owner);
    return error == std::errc() && end != name.data() && *end == '-' ? owner : 0;
}

/// What a process that was killed left behind. A folder whose owner lives, or that belongs to
/// another user, is left alone.
void RemoveStaleFolders(const fs::path& folder)
{
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored)) {
        const pid_t owner = OwnerOf(entry.path().filename().native());
        // Signal 0 only asks whether the process exists. Failure alone proves nothing: EPERM means
        // that it lives under another user, so only ESRCH counts.
        if (owner > 0 && owner != getpid() && kill(owner, 0) != 0 && errno == ESRCH &&
            entry.is_directory(ignored) && !entry.is_symlink(ignored))
            fs::remove_all(entry.path(), ignored);
    }
}

} // namespace

StagingFolder::StagingFolder(const fs::path& destinationFolder)
    : destinationFolder_(destinationFolder)
{
    const fs::path folder = destinationFolder.empty() ? "." : destinationFolder;
    RemoveStaleFolders(folder);
    std::string pattern = folder / fmt::format("{}{}-XXXXXX", kPrefix, getpid());
    // `mkdtemp` writes the name it chose over the X's, so `pattern` is the real path afterwards.
    RequireSystem(mkdtemp(pattern.data()));
    path_ = fs::absolute(pattern);
    interruptible_ = std::make_unique<InterruptibleFolder>(path_);
}

StagingFolder::~StagingFolder()
{
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string StagingFolder::WithFinalPaths(std::string_view message) const
{
    // With the destination `out`, `/work/out/.hx-4711-a1B2c3/a.csv` becomes `out/a.csv`; with an
    // empty one, just `a.csv`.
    return ReplaceAll(message, (path_ / "").string(), (destinationFolder_ / "").string());
}

std::size_t StagingFolder::Publish(bool overwrite) const
{
    // Listed in full first, since the moves take entries out of the folder.
    const std::vector<fs::path> files(fs::directory_iterator(path_), {});
    for (const fs::path& file : files)
        RequireWritable(destinationFolder_ / file.filename(), overwrite);
    for (const fs::path& file : files)
        MoveOver(file, destinationFolder_ / file.filename());
    return files.size();
}

void RequireWritable(const fs::path& destination, bool overwrite)
{
    Concerning(destination, [&] {
        std::error_code ignored;
        // The link's own status, so a dangling link counts as present and is refused below.
        if (!fs::exists(fs::symlink_status(destination, ignored)))
            return;
        Require(fs::is_regular_file(destination, ignored), E_ACCESSDENIED, "That is not a file.");
        Require(overwrite, HRESULT_FROM_WIN32(ERROR_FILE_EXISTS),
                "The file exists; --force overwrites it.");
        // A rename needs write access to the folder only, and would replace even a read-only file.
        RequireSystem(access(destination.c_str(), W_OK) == 0);
    });
}

} // namespace hx::cli
