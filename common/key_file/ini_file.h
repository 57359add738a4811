#pragma once

#include "platform/files/profile.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace HXU {

/// A key file (INI), read once and then asked for typed values. Names and values are narrow text
/// in Windows-1252. A value ends at the second '=' of its line and loses the quotes around it.
class CHxIniFile {
public:
    enum Result : int {
        kOk = 0,
        kBadFileName = -1, ///< Empty or, for Save, the name of no file.
        kNoSections = -10, ///< Also for a file that cannot be read.
        kNotWritten = -11,
        kOutOfMemory = -20,
    };

    /// An empty name leaves the table as it is; any other failure leaves it empty.
    Result Load(const std::filesystem::path& path, bool ignoreCase = false);

    /// The same for the text of a key file that is kept somewhere else, such as in an image.
    Result Parse(std::u16string_view text);

    /// Writes the table into an existing file, whose other lines stay. A failure changes nothing.
    Result Save(const std::filesystem::path& path) const;

    bool HasSection(std::string_view section) const;
    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view fallback = {}) const;

    /// The number at the start of the value; `fallback` if there is none or it is out of range.
    std::int32_t GetInt(std::string_view section, std::string_view key,
                        std::int32_t fallback) const;
    double GetDouble(std::string_view section, std::string_view key, double fallback) const;

private:
    using Keys = std::map<std::u16string, std::string>;

    void TakeSections(const std::vector<hx::ProfileSection>& profile);
    Keys ParseEntries(const std::vector<std::u16string>& entries) const;
    std::u16string StoredName(std::u16string_view name) const;
    std::u16string StoredName(std::string_view name) const;

    std::map<std::u16string, Keys> sections_;
    bool ignoreCase_ = false;
};

} // namespace HXU
