#include "platform/files/replacement.h"

#include "platform/base/error.h"
#include "platform/files/paths.h"
#include "platform/files/system_error.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hx {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kPermissionBits = 0777;
constexpr std::size_t kCopyBlockSize = 1 << 20;

fs::path FollowLinks(const fs::path& path)
{
    std::error_code error;
    const fs::path resolved = fs::canonical(path, error);
    return error ? fs::absolute(path, error) : resolved;
}

} // namespace

ReplacementFile::ReplacementFile(const fs::path& target, HRESULT failure)
    : target_(FollowLinks(target)), failure_(failure)
{
    if (!target_.has_filename())
        ThrowFileError(ENOENT, "create", target, failure);
    struct stat existing {};
    const bool exists = stat(target_.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        ThrowFileError(S_ISDIR(existing.st_mode) ? EISDIR : EPERM, "replace", target, failure);
    if (exists && faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
        ThrowFileError(errno, "replace", target, failure);

    draftPath_ = target_.parent_path() / fmt::format(".hx{:08x}{:08x}", arc4random(), arc4random());
    const int descriptor = open(draftPath_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
                                exists ? existing.st_mode & kPermissionBits : DEFFILEMODE);
    if (descriptor < 0)
        ThrowFileError(errno, "create", target, failure);
    // Errors name the target, since the user has never heard of the draft.
    draft_ = File(descriptor, target);
    draft_.SetErrorCode(failure);
    if (exists)
        fchmod(descriptor, existing.st_mode & kPermissionBits); // Undoes the umask.
}

ReplacementFile::~ReplacementFile()
{
    if (!draftPath_.empty())
        RemoveFile(draftPath_);
}

void ReplacementFile::Commit()
{
    draft_.Close();
    if (rename(draftPath_.c_str(), target_.c_str()) != 0)
        ThrowFileError(errno, "replace", target_, failure_);
    draftPath_.clear();
}

void WriteWholeFile(const fs::path& path, ByteSpan bytes)
{
    ReplacementFile file(path);
    file.Draft().Write(bytes);
    file.Commit();
}

void CopyFile(const fs::path& source, const fs::path& target)
{
    File original(source);
    Require(!IsSameFile(source, target), HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION),
            "A file cannot be copied onto itself.");

    ReplacementFile copy(target);
    Bytes block(kCopyBlockSize);
    while (const std::size_t count = original.ReadSome(block))
        copy.Draft().Write(ByteSpan(block).first(count));

    // Several formats take the date of an image from its file.
    if (struct stat status{}; fstat(original.Descriptor(), &status) == 0) {
        const timespec times[] = {status.st_atim, status.st_mtim};
        futimens(copy.Draft().Descriptor(), times);
    }
    copy.Commit();
}

bool RenameUnlessTaken(const fs::path& source, const fs::path& target)
{
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    const int error = errno;
    if (error == EEXIST)
        return false;
    if (error != EINVAL)
        ThrowFileError(error, "rename", source);
    // A file system that cannot refuse a name that exists is asked first.
    std::error_code ignored;
    if (fs::exists(fs::symlink_status(target, ignored)))
        return false;
    fs::rename(source, target);
    return true;
}

} // namespace hx
