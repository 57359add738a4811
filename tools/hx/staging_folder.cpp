#include "tools/hx/staging_folder.h"

#include "platform/files/replacement.h"
#include "platform/text/strings.h"
#include "tools/hx/failure.h"

#include <unistd.h>

#include <vector>

namespace hx::cli {

namespace fs = std::filesystem;

namespace {

/// As when a file is written in place, a link is followed and the permissions are kept.
void MoveOver(const fs::path& file, const fs::path& destination)
{
    if (fs::is_symlink(destination))
        return CopyFile(file, destination);
    if (fs::exists(destination))
        fs::permissions(file, fs::status(destination).permissions() & fs::perms::all);
    fs::rename(file, destination);
}

} // namespace

StagingFolder::StagingFolder(const fs::path& destinationFolder)
    : destinationFolder_(destinationFolder)
{
    std::string pattern = destinationFolder / ".hx-XXXXXX";
    RequireSystem(mkdtemp(pattern.data()));
    path_ = fs::absolute(pattern);
}

StagingFolder::~StagingFolder()
{
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string StagingFolder::WithFinalPaths(std::string_view message) const
{
    return ReplaceAll(message, (path_ / "").string(), (destinationFolder_ / "").string());
}

void StagingFolder::Publish(bool overwrite) const
{
    const std::vector<fs::path> files(fs::directory_iterator(path_), {});
    for (const fs::path& file : files)
        RequireWritable(destinationFolder_ / file.filename(), overwrite);
    for (const fs::path& file : files)
        MoveOver(file, destinationFolder_ / file.filename());
}

void RequireWritable(const fs::path& destination, bool overwrite)
{
    Concerning(destination, [&] {
        std::error_code ignored;
        if (!fs::exists(fs::symlink_status(destination, ignored)))
            return;
        Require(fs::is_regular_file(destination, ignored), E_ACCESSDENIED, "That is not a file.");
        Require(overwrite, HRESULT_FROM_WIN32(ERROR_FILE_EXISTS),
                "The file exists; --force overwrites it.");
        RequireSystem(access(destination.c_str(), W_OK) == 0);
    });
}

} // namespace hx::cli
