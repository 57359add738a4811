#include "platform/files/temporary.h"

#include "platform/files/paths.h"
#include "platform/files/system_error.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <utility>

namespace hx {
namespace {

namespace fs = std::filesystem;

std::string NameTemplate(std::string_view prefix)
{
    std::error_code error;
    const fs::path folder = fs::temp_directory_path(error);
    if (error)
        ThrowFileError(error.value(), "find the temporary folder for", prefix);
    return (FullPath(folder) / prefix).native() + "XXXXXX";
}

File CreateUniqueFile(std::string_view prefix, std::string_view extension)
{
    std::string name = NameTemplate(prefix).append(extension);
    const int descriptor = mkostemps(name.data(), static_cast<int>(extension.size()), O_CLOEXEC);
    if (const int error = errno; descriptor < 0)
        ThrowFileError(error, "create", name);
    return {descriptor, name};
}

} // namespace

TemporaryFile::TemporaryFile(std::string_view prefix, std::string_view extension)
    : path_(CreateUniqueFile(prefix, extension).Path())
{
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept : path_(std::exchange(other.path_, {}))
{
}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept
{
    TemporaryFile previous(std::move(other));
    path_.swap(previous.path_);
    return *this;
}

TemporaryFile::~TemporaryFile()
{
    if (!path_.empty())
        RemoveFile(path_);
}

TemporaryFolder::TemporaryFolder(std::string_view prefix)
{
    std::string name = NameTemplate(prefix);
    const bool created = mkdtemp(name.data()) != nullptr;
    if (const int error = errno; !created)
        ThrowFileError(error, "create", name);
    path_ = name;
}

TemporaryFolder::TemporaryFolder(TemporaryFolder&& other) noexcept
    : path_(std::exchange(other.path_, {}))
{
}

TemporaryFolder& TemporaryFolder::operator=(TemporaryFolder&& other) noexcept
{
    TemporaryFolder previous(std::move(other));
    path_.swap(previous.path_);
    return *this;
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    if (!path_.empty())
        fs::remove_all(path_, ignored);
}

File CreateUnnamedFile()
{
    File file = CreateUniqueFile("hx", {});
    RemoveFile(file.Path());
    return file;
}

File CreateMemoryFile()
{
    const fs::path name = "memory file";
    const int descriptor = memfd_create(name.c_str(), MFD_CLOEXEC);
    if (descriptor < 0)
        ThrowFileError(errno, "create", name);
    return {descriptor, name};
}

} // namespace hx
