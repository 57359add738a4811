#pragma once

#include "platform/base/types.h"

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Paths, and questions about the files that they name. Nothing here throws for a missing file.

namespace hx {

/// The path that a caller's text names. Unlike the constructor of a path, it takes any text.
std::filesystem::path ToPath(std::u16string_view text);

/// The text of a path. Bytes that are not UTF-8 become unpaired surrogates, which ToPath restores.
std::u16string PathText(const std::filesystem::path& path);

/// The path in a name that was read from a file, where '\' separates folders as well as '/'.
std::filesystem::path StoredNameToPath(std::u16string_view name);

/// Absolute and without "." or ".."; links are not followed. An empty path stays empty.
std::filesystem::path FullPath(const std::filesystem::path& path);

/// The path itself if it exists, else the first, in sorted order, that differs from it only in
/// case. Files that belong together often come from systems that ignore case.
std::optional<std::filesystem::path> FindCompanion(const std::filesystem::path& path);

/// Whether the path leads to a regular file.
bool FileExists(const std::filesystem::path& path);
bool FolderExists(const std::filesystem::path& path);

/// Whether both paths lead to one existing file, by whatever names and links.
bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

std::optional<FILETIME> LastWriteTime(const std::filesystem::path& path);

/// What one look at a regular file tells.
struct FileStatus {
    std::uint64_t size = 0;
    FILETIME lastWrite{};
};
/// The date of a file as the system gives it.
FILETIME FileTimeOf(const timespec& time);

/// Nothing if the path does not lead to a regular file.
std::optional<FileStatus> StatusOfFile(const std::filesystem::path& path);

/// Whether there was a file and it could be removed.
bool RemoveFile(const std::filesystem::path& path) noexcept;

} // namespace hx
