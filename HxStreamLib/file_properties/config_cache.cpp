/*
 * Keeps one parsed configuration per path and parses the file again when its inode, size or change
 * time differs from that of the last parse.
 */
#include "HxStreamLib/file_properties/config_cache.h"

#include "HxStreamLib/file_properties/config_xml.h"
#include "platform/base/error.h"

#include <sys/stat.h>

#include <map>
#include <mutex>

namespace hx::stream {
namespace {

struct FileVersion {
    ino_t inode = 0;
    // No file has this size, so a new entry never matches and is parsed at once.
    off_t size = -1;
    time_t seconds = 0;
    std::int64_t nanoseconds = 0;

    bool operator==(const FileVersion&) const = default;
};

struct ParsedFile {
    FileVersion version;
    std::shared_ptr<const FilePropertyConfig> config;
};

std::shared_ptr<const FilePropertyConfig> TryParse(const std::filesystem::path& file)
{
    try {
        return std::make_shared<FilePropertyConfig>(ReadConfig(XmlDocument::Load(file)));
    } catch (const Error&) {
        return nullptr;
    }
}

} // namespace

std::shared_ptr<const FilePropertyConfig> SharedConfig(const std::filesystem::path& file)
{
    static std::mutex mutex;
    static std::map<std::string, ParsedFile> files;

    struct stat status {};
    if (::stat(file.c_str(), &status) != 0)
        return nullptr;
    const FileVersion version{status.st_ino, status.st_size, status.st_ctim.tv_sec,
                              status.st_ctim.tv_nsec};

    // Held through the parse, so threads that ask for the same version together parse it once.
    const std::lock_guard lock(mutex);
    ParsedFile& parsed = files[file.native()];
    // A damaged file is kept as null and not tried again until its version changes.
    if (parsed.version != version)
        parsed = {version, TryParse(file)};
    return parsed.config;
}

} // namespace hx::stream
