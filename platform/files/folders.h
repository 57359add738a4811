#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

// Listings give `folder / name`, sorted by name without regard to case. An empty path lists the
// current folder; a folder that is missing or cannot be read lists nothing.

namespace hx {

/// '*' stands for any run of characters and '?' for one; case does not matter. A pattern that ends
/// in ".*" also matches a name without a dot, so "*.*" matches every name.
bool MatchesPattern(std::u16string_view name, std::u16string_view pattern);

bool HasWildcards(std::u16string_view text);

/// Entries of every kind.
std::vector<std::filesystem::path> ListEntries(const std::filesystem::path& folder,
                                               std::u16string_view pattern = u"*");

/// Regular files, and links to them.
std::vector<std::filesystem::path> ListFiles(const std::filesystem::path& folder,
                                             std::u16string_view pattern = u"*");

/// Links to folders are left out, so a recursive walk ends.
std::vector<std::filesystem::path> ListSubfolders(const std::filesystem::path& folder);

/// Creates the folder and its missing parents. An existing folder is no error.
void CreateFolders(const std::filesystem::path& folder);

} // namespace hx
