#pragma once

// Copies of a file's bytes. A file that cannot be read is E_INVALIDARG; a storage or a stream that
// fails gives its own code.

#include <filesystem>
#include <string_view>

struct IStorage;
struct IStream;

namespace hx::stream {

/// Replaces `target` whole, or leaves it as it was.
void CopyFileTo(const std::filesystem::path& file, const std::filesystem::path& target);

/// Writes at the stream's position, and commits.
void CopyFileToStream(const std::filesystem::path& file, IStream& target);

/// Creates or replaces the element, and commits the storage.
void CopyFileToStorage(const std::filesystem::path& file, IStorage& target,
                       std::u16string_view elementName);

} // namespace hx::stream
