#include "tests/support/folders.h"

#include "platform/base/error.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace hx::test {
namespace {

struct LiveFolder {
    pid_t maker;
    std::filesystem::path path;
};

/// The scratch folders not yet removed, with the processes that made them. Never destroyed, so
/// that a folder of static duration may outlive it.
struct LiveFolders {
    std::mutex lock;
    std::vector<LiveFolder> folders;
};

LiveFolders& Live()
{
    static auto* live = new LiveFolders;
    return *live;
}

} // namespace

std::filesystem::path SourceFolder()
{
    return HX_SOURCE_FOLDER;
}

std::filesystem::path Sample(const std::filesystem::path& relative)
{
    return SourceFolder().parent_path() / "shared" / "samples" / relative;
}

ScratchFolder::ScratchFolder()
{
    std::string pattern = std::filesystem::temp_directory_path() / "hx-test-XXXXXX";
    Require(mkdtemp(pattern.data()), E_FAIL, "No scratch folder could be made.");
    path_ = pattern;
    LiveFolders& live = Live();
    const std::lock_guard guard(live.lock);
    live.folders.push_back({getpid(), path_});
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    LiveFolders& live = Live();
    const std::lock_guard guard(live.lock);
    std::erase_if(live.folders, [&](const LiveFolder& folder) { return folder.path == path_; });
}

void RemoveOwnScratchFolders()
{
    LiveFolders& live = Live();
    const std::lock_guard guard(live.lock);
    const pid_t self = getpid();
    std::erase_if(live.folders, [&](const LiveFolder& folder) {
        if (folder.maker != self)
            return false;
        std::error_code ignored;
        std::filesystem::remove_all(folder.path, ignored);
        return true;
    });
}

} // namespace hx::test
