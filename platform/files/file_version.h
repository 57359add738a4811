#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace hx {

/// What tells one version of a file from another: the file itself, its size and when it last
/// changed. A file replaced by another is another file.
struct FileVersion {
    ino_t inode;
    off_t size;
    time_t changedSeconds;
    std::int64_t changedNanoseconds;

    bool operator==(const FileVersion&) const = default;
};

/// Nothing when there is no such regular file.
std::optional<FileVersion> VersionOf(const std::filesystem::path& file);

} // namespace hx
