#pragma once

#include "platform/files/file.h"

#include <string_view>

// Everything here lies in the system's temporary folder, and only its owner can read it.

namespace hx {

/// A new, empty file that is removed with this object.
class TemporaryFile {
public:
    /// `extension` includes its dot.
    explicit TemporaryFile(std::string_view prefix, std::string_view extension = {});
    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&& other) noexcept;
    ~TemporaryFile();

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

/// A new, empty folder that is removed with this object, with all that it then holds.
class TemporaryFolder {
public:
    explicit TemporaryFolder(std::string_view prefix);
    TemporaryFolder(TemporaryFolder&& other) noexcept;
    TemporaryFolder& operator=(TemporaryFolder&& other) noexcept;
    ~TemporaryFolder();

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

/// Scratch space on disk. It has no name, so it vanishes even if the process is killed.
File CreateUnnamedFile();

/// The same in memory, for handing bytes to a library that reads only descriptors.
File CreateMemoryFile();

} // namespace hx
