/*
 * Turns text paths into full ones and opens and closes files through POSIX descriptors; a failed
 * open is reported from errno, while a failed close is swallowed.
 */
#include "imagesets/HxImageSetFileDm3Lib/foundation/file_paths.h"

#include "imagesets/HxImageSetFileDm3Lib/foundation/errors.h"
#include "platform/files/paths.h"

#include <cerrno>
#include <fcntl.h>

namespace hx::dm {

std::u16string NormalizeFilePath(std::u16string_view path)
{
    return PathText(FullPath(ToPath(path)));
}

File OpenFileHandle(std::u16string_view path, bool writable)
{
    const std::filesystem::path name = ToPath(path);
    const int flags = writable ? O_RDWR | O_CREAT : O_RDONLY;
    // The mode 0644 counts only when O_CREAT makes the file; O_CLOEXEC keeps the descriptor out of
    // programs started by exec.
    const int descriptor = ::open(name.c_str(), flags | O_CLOEXEC, 0644);
    if (descriptor < 0)
        ReportOsError(static_cast<std::uint32_t>(errno), 1);
    return File(descriptor, name);
}

void CloseFileHandle(File& file)
{
    try {
        file.Close();
    } catch (const std::exception&) {
        // A failed close leaves nothing to do.
    }
    file = File();
}

} // namespace hx::dm
