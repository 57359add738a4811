#include "platform/files/paths.h"

#include "platform/base/scope.h"
#include "platform/text/encoding.h"
#include "platform/text/strings.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <unordered_map>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hx {
namespace {

namespace fs = std::filesystem;

constexpr char16_t kFirstHighSurrogate = 0xD800;
constexpr char16_t kEscapeBase = 0xDC00;
constexpr unsigned kFirstNonAscii = 0x80;
constexpr unsigned kLastByte = 0xFF;

bool IsEscapedByte(std::u16string_view text, std::size_t i)
{
    const bool endsPair = i > 0 && text[i - 1] >= kFirstHighSurrogate && text[i - 1] < kEscapeBase;
    return !endsPair && text[i] >= kEscapeBase + kFirstNonAscii &&
           text[i] <= kEscapeBase + kLastByte;
}

bool Exists(const fs::path& path)
{
    return access(path.c_str(), F_OK) == 0;
}

/// The names in the folder that was searched last. Every image that is read looks for companions
/// which mostly do not exist, so without it a folder of n images would be listed n times.
class FolderIndex {
public:
    struct Match {
        /// The first name, in sorted order, that differs from the one asked for only in case.
        std::optional<fs::path> path;
        /// Whether the folder could be listed, so that no match means that there is no such name.
        bool isComplete = false;
    };

    Match Find(const fs::path& folder, const struct stat& status, const fs::path& name)
    {
        const std::scoped_lock lock(mutex_);
        if (VersionOf(status) != version_)
            Rebuild(folder, status);
        const auto found = names_.find(PathText(name));
        if (found == names_.end())
            return {.isComplete = isComplete_};
        return {folder / found->second, isComplete_};
    }

private:
    using Version = std::tuple<dev_t, ino_t, time_t, long>;

    static Version VersionOf(const struct stat& status)
    {
        return {status.st_dev, status.st_ino, status.st_ctim.tv_sec, status.st_ctim.tv_nsec};
    }

    /// Whether any further change will get another time stamp. Some file systems keep no fractions.
    static bool IsSettled(const timespec& changed)
    {
        using namespace std::chrono;
        const auto age = system_clock::now().time_since_epoch() - seconds(changed.tv_sec) -
                         nanoseconds(changed.tv_nsec);
        return age > (changed.tv_nsec != 0 ? 20ms : 2000ms);
    }

    void Rebuild(const fs::path& folder, const struct stat& status)
    {
        const bool settled = IsSettled(status.st_ctim);
        version_.reset();
        names_.clear();
        isComplete_ = ReadNames(folder);
        if (settled)
            version_ = VersionOf(status);
    }

    /// Whether the whole folder could be read. A folder that can be searched but not read hides
    /// names that still lead to files.
    bool ReadNames(const fs::path& folder)
    {
        DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
        if (!listing)
            return false;
        const ScopeExit close([listing] { closedir(listing); });
        // The end and a failure both give no entry; only a failure sets errno.
        for (errno = 0; const dirent* entry = readdir(listing); errno = 0) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            fs::path file(name);
            const auto [found, added] = names_.try_emplace(PathText(file), file);
            // Of names that differ only in case, the one that sorts first is found.
            if (!added && file < found->second)
                found->second = std::move(file);
        }
        return errno == 0;
    }

    std::mutex mutex_;
    std::optional<Version> version_;
    bool isComplete_ = false;
    std::unordered_map<std::u16string, fs::path, HashNoCase, EqualNoCase> names_;
};

} // namespace

FILETIME FileTimeOf(const timespec& time)
{
    constexpr std::uint64_t kSecondsFrom1601To1970 = 11'644'473'600;
    constexpr std::uint64_t kTicksPerSecond = 10'000'000;
    constexpr std::uint64_t kNanosecondsPerTick = 100;

    const std::uint64_t ticks = (time.tv_sec + kSecondsFrom1601To1970) * kTicksPerSecond +
                                time.tv_nsec / kNanosecondsPerTick;
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

fs::path ToPath(std::u16string_view text)
{
    // The system stops reading there, so nothing beyond it may pass for the name or the extension.
    text = UpToNul(text);
    // Most names are plain ASCII, which is the same in UTF-8.
    if (std::ranges::all_of(text, [](char16_t c) { return c < kFirstNonAscii; }))
        return std::string(text.begin(), text.end());
    std::string native;
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsEscapedByte(text, i))
            continue;
        native += ToUtf8(text.substr(runStart, i - runStart));
        native += static_cast<char>(text[i] - kEscapeBase);
        runStart = i + 1;
    }
    return native + ToUtf8(text.substr(runStart));
}

std::u16string PathText(const fs::path& path)
{
    if (IsValidUtf8(path.native()))
        return FromUtf8(path.native());
    std::u16string text;
    for (const std::uint8_t byte : AsBytes(path.native()))
        text += static_cast<char16_t>(byte < kFirstNonAscii ? byte : kEscapeBase + byte);
    return text;
}

fs::path StoredNameToPath(std::u16string_view name)
{
    return ToPath(ReplaceAll(name, u"\\", u"/"));
}

fs::path FullPath(const fs::path& path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute.lexically_normal();
}

std::optional<fs::path> FindCompanion(const fs::path& path)
{
    if (!path.has_filename())
        return Exists(path) ? std::optional(path) : std::nullopt;

    // Most companions do not exist, which the kept listing tells without asking for the name.
    static FolderIndex index;
    const fs::path folder = path.parent_path();
    if (struct stat status; stat(folder.empty() ? "." : folder.c_str(), &status) == 0) {
        FolderIndex::Match match = index.Find(folder, status, path.filename());
        if (!match.path && match.isComplete)
            return std::nullopt;
        return Exists(path) ? path : std::move(match.path);
    }
    if (Exists(path))
        return path;
    const std::optional<fs::path> respelled = FindCompanion(folder);
    if (!respelled || *respelled == folder)
        return std::nullopt;
    return FindCompanion(*respelled / path.filename());
}

bool FileExists(const fs::path& path)
{
    std::error_code ignored;
    return fs::is_regular_file(path, ignored);
}

bool FolderExists(const fs::path& path)
{
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

bool IsSameFile(const fs::path& a, const fs::path& b)
{
    std::error_code ignored;
    return fs::equivalent(a, b, ignored);
}

std::optional<FILETIME> LastWriteTime(const fs::path& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return FileTimeOf(status.st_mtim);
}

std::optional<FileStatus> StatusOfFile(const fs::path& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileStatus{static_cast<std::uint64_t>(status.st_size), FileTimeOf(status.st_mtim)};
}

bool RemoveFile(const fs::path& path) noexcept
{
    return unlink(path.c_str()) == 0;
}

} // namespace hx
