#include "platform/files/file_version.h"

#include <sys/stat.h>

namespace hx {

std::optional<FileVersion> VersionOf(const std::filesystem::path& file)
{
    struct stat status {};
    if (stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileVersion{status.st_ino, status.st_size, status.st_ctim.tv_sec,
                       status.st_ctim.tv_nsec};
}

} // namespace hx
