#include "platform/files/folder_lock.h"

#include "platform/files/system_error.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

namespace hx {

FolderLock::FolderLock(const std::filesystem::path& folder)
{
    const char* name = folder.empty() ? "." : folder.c_str();
    const int descriptor = open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        ThrowFileError(errno, "open", folder);
    folder_ = File(descriptor, folder);
    while (flock(descriptor, LOCK_EX) != 0) {
        if (errno != EINTR)
            ThrowFileError(errno, "lock", folder);
    }
}

} // namespace hx
