#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

// Profile (INI) files: sections in brackets, key=value lines and comments that start with ';'.
// Names match without regard to case. The text is Windows-1252 unless it has a byte-order mark.

namespace hx {

struct ProfileSection {
    std::u16string name;

    /// "key=value" without blanks around either, or a line that has no '='. Quotes are kept.
    std::vector<std::u16string> entries;
};

/// The sections in file order; of several with one name, only the first.
std::vector<ProfileSection> ParseProfile(std::u16string_view text);

/// No sections if the file cannot be opened.
std::vector<ProfileSection> ReadProfile(const std::filesystem::path& path);

struct ProfileValue {
    std::u16string section;
    std::u16string key;
    std::u16string value;
};

/// Sets or adds the values in an existing file, all or none. Other lines and the encoding are kept.
void WriteProfileValues(const std::filesystem::path& path, std::span<const ProfileValue> values);

} // namespace hx
