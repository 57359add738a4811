#include "tools/hx/staging_folder.h"

#include "tools/hx/failure.h"

#include <unistd.h>

#include <vector>

namespace hx::cli {

namespace fs = std::filesystem;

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

void StagingFolder::Publish(bool overwrite) const
{
    const std::vector<fs::path> files(fs::directory_iterator(path_), {});
    for (const fs::path& file : files)
        RequireWritable(destinationFolder_ / file.filename(), overwrite);
    for (const fs::path& file : files)
        RequireSystem(rename(file.c_str(), (destinationFolder_ / file.filename()).c_str()) == 0);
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
