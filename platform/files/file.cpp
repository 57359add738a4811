/*
 * Wraps a POSIX descriptor in an owning object whose failures become exceptions that carry the
 * path. Opening goes through OpenDescriptor, which reports by errno so that the constructor can
 * throw where TryOpen returns a closed file. The reads and writes at an offset do the work; those
 * without one call them at the current position and advance it afterwards. A code set on the
 * object replaces the system's in later failures.
 */
#include "platform/files/file.h"

#include "platform/base/error.h"
#include "platform/files/system_error.h"

#include <fmt/format.h>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace hx {
namespace {

constexpr mode_t kPermissionsBeforeUmask = 0666;
constexpr std::uint64_t kLargestOffset = std::numeric_limits<off_t>::max();

int FlagsOf(File::Mode mode)
{
    switch (mode) {
    case File::Mode::Update:
        return O_RDWR;
    case File::Mode::Create:
        return O_RDWR | O_CREAT | O_TRUNC;
    case File::Mode::CreateNew:
        return O_RDWR | O_CREAT | O_EXCL;
    case File::Mode::Read:
        break;
    }
    return O_RDONLY;
}

/// The descriptor, or -1 with errno set. `opened` is what an existing file holds.
int OpenDescriptor(const std::filesystem::path& path, File::Mode mode,
                   std::optional<FileStatus>& opened)
{
    // Without O_NONBLOCK, opening a named pipe would wait for its other end.
    const int flags = FlagsOf(mode) | O_CLOEXEC | O_NONBLOCK;
    const int descriptor = open(path.c_str(), flags, kPermissionsBeforeUmask);
    // The modes that create a file return here, so they skip the check for a regular file and
    // leave `opened` empty.
    if (descriptor < 0 || (flags & O_CREAT) != 0)
        return descriptor;

    struct stat status {};
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        opened = FileStatus{static_cast<std::uint64_t>(status.st_size), FileTimeOf(status.st_mtim)};
        return descriptor;
    }
    close(descriptor);
    // Set after close, which may itself change errno. The caller builds its error from this value.
    errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    return -1;
}

} // namespace

File::File(const std::filesystem::path& path, Mode mode, HRESULT failure) : path_(path)
{
    descriptor_ = OpenDescriptor(path, mode, statusWhenOpened_);
    // When this throws, the destructor does not run, but there is no descriptor to close either.
    if (descriptor_ < 0)
        ThrowFileError(errno, (FlagsOf(mode) & O_CREAT) != 0 ? "create" : "open", path, failure);
}

File::File(int descriptor, std::filesystem::path path)
    : descriptor_(descriptor), path_(std::move(path))
{
}

File File::TryOpen(const std::filesystem::path& path, Mode mode)
{
    std::optional<FileStatus> opened;
    File file(OpenDescriptor(path, mode, opened), path);
    file.statusWhenOpened_ = opened;
    return file;
}

// The members' initializers have already made this a closed file, so the assignment finds no
// earlier descriptor to close.
File::File(File&& other) noexcept
{
    *this = std::move(other);
}

File& File::operator=(File&& other) noexcept
{
    // The source gives up its descriptor in the same step, so only one object ever closes it.
    // Assigning a file to itself leaves the descriptor open: the inner exchange puts -1 in place
    // and the outer one puts the descriptor back.
    const int previous = std::exchange(descriptor_, std::exchange(other.descriptor_, -1));
    if (previous >= 0)
        close(previous);
    path_ = std::move(other.path_);
    position_ = other.position_;
    errorCode_ = other.errorCode_;
    statusWhenOpened_ = other.statusWhenOpened_;
    return *this;
}

File::~File()
{
    if (descriptor_ >= 0)
        close(descriptor_);
}

std::uint64_t File::Size() const
{
    struct stat status {};
    if (fstat(descriptor_, &status) != 0)
        ThrowFileError(errno, "read", path_, errorCode_);
    return static_cast<std::uint64_t>(status.st_size);
}

std::size_t File::ReadSomeAt(std::uint64_t offset, MutableByteSpan target) const
{
    // Keeps the sum of offset and length within off_t. A range that would pass that limit is
    // treated as lying beyond the end of the file.
    if (offset > kLargestOffset - target.size())
        return 0;
    std::size_t done = 0;
    // pread may deliver less than was asked for, so the loop goes on until the target is full or a
    // count of zero marks the end of the file. A call interrupted by a signal is simply repeated.
    while (done < target.size()) {
        const ssize_t count = pread(descriptor_, target.data() + done, target.size() - done,
                                    static_cast<off_t>(offset + done));
        if (count == 0)
            break;
        if (count > 0)
            done += static_cast<std::size_t>(count);
        else if (errno != EINTR)
            ThrowFileError(errno, "read", path_, errorCode_);
    }
    return done;
}

void File::ReadAt(std::uint64_t offset, MutableByteSpan target) const
{
    if (ReadSomeAt(offset, target) != target.size())
        ThrowTruncated();
}

Bytes File::ReadAt(std::uint64_t offset, std::uint64_t count) const
{
    const std::uint64_t size = Size();
    // Comparing with `size - offset` avoids a sum that could wrap round. In a file of 100 bytes,
    // offset 90 with count 20 fails because 20 exceeds 10, before any memory is allocated.
    if (offset > size || count > size - offset)
        ThrowTruncated();
    Bytes bytes(count);
    ReadAt(offset, bytes);
    return bytes;
}

void File::WriteAt(std::uint64_t offset, ByteSpan bytes)
{
    while (!bytes.empty()) {
        const ssize_t count =
            pwrite(descriptor_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (count > 0) {
            offset += static_cast<std::uint64_t>(count);
            bytes = bytes.subspan(static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            // A write that makes no progress sets no errno, so it is reported as a full disk.
            // Bytes written by earlier rounds stay in the file.
            ThrowFileError(count == 0 ? ENOSPC : errno, "write", path_, errorCode_);
        }
    }
}

std::size_t File::ReadSome(MutableByteSpan target)
{
    const std::size_t count = ReadSomeAt(position_, target);
    position_ += count;
    return count;
}

void File::Read(MutableByteSpan target)
{
    ReadAt(position_, target);
    // Reached only when the whole target was filled, so a failed read leaves the position where it
    // was.
    position_ += target.size();
}

Bytes File::Read(std::uint64_t count)
{
    Bytes bytes = ReadAt(position_, count);
    position_ += count;
    return bytes;
}

void File::Write(ByteSpan bytes)
{
    WriteAt(position_, bytes);
    position_ += bytes.size();
}

void File::Resize(std::uint64_t size)
{
    if (ftruncate(descriptor_, static_cast<off_t>(size)) != 0)
        ThrowFileError(errno, "write", path_, errorCode_);
}

void File::Close()
{
    // The descriptor is given up before the result is looked at, so neither a second call nor the
    // destructor closes it again. EINTR is not retried, because on Linux the descriptor is already
    // released by then.
    if (descriptor_ >= 0 && close(std::exchange(descriptor_, -1)) != 0 && errno != EINTR)
        ThrowFileError(errno, "write", path_, errorCode_);
}

void File::ThrowTruncated() const
{
    // `errorCode_` starts as S_OK, which is no failure, so the end-of-file code applies until
    // another is set.
    Throw(FAILED(errorCode_) ? errorCode_ : HRESULT_FROM_WIN32(ERROR_HANDLE_EOF),
          fmt::format("\"{}\" ends too early.", path_.native()));
}

Bytes ReadWholeFile(const std::filesystem::path& path)
{
    const File file(path);
    return file.ReadAt(0, file.Size());
}

std::optional<Bytes> TryReadWholeFile(const std::filesystem::path& path)
{
    const File file = File::TryOpen(path);
    if (!file)
        return std::nullopt;
    // Only a failure to open gives an empty result; an error while reading still throws.
    return file.ReadAt(0, file.Size());
}

} // namespace hx
