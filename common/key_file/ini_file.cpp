/*
 * Holds an INI file in memory as sections of keys and values, for lookup with fallbacks and for
 * writing back. Load and Parse both replace the whole content through TakeSections. Names are
 * stored as UTF-16, in lower case if case is ignored, and lookups convert their arguments the same
 * way; values are kept in Windows-1252.
 */
#include "common/key_file/ini_file.h"

#include "platform/base/error.h"
#include "platform/files/file.h"
#include "platform/files/profile.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

#include <utility>

namespace HXU {

CHxIniFile::Result CHxIniFile::Load(const std::filesystem::path& path, bool ignoreCase)
{
    ignoreCase_ = ignoreCase;
    if (path.empty())
        return kBadFileName;

    // An empty path has returned by now and leaves the old content. From here on it is gone, so a
    // file that cannot be read ends as kNoSections; lack of memory alone has its own code.
    sections_.clear();
    if (hx::ToHResult([&] { TakeSections(hx::ReadProfile(path)); }) == E_OUTOFMEMORY)
        return kOutOfMemory;
    return sections_.empty() ? kNoSections : kOk;
}

// Uses the case rule of the last Load, and lets exceptions through.
CHxIniFile::Result CHxIniFile::Parse(std::u16string_view text)
{
    TakeSections(hx::ParseProfile(text));
    return sections_.empty() ? kNoSections : kOk;
}

CHxIniFile::Result CHxIniFile::Save(const std::filesystem::path& path) const
{
    if (path.empty())
        return kBadFileName;
    if (sections_.empty())
        return kNotWritten;
    // Tried first so that a path that cannot be opened is told apart from a failed write.
    if (!hx::File::TryOpen(path))
        return kBadFileName;

    std::vector<hx::ProfileValue> values;
    for (const auto& [section, keys] : sections_) {
        for (const auto& [key, value] : keys)
            values.push_back({section, key, hx::FromWindows1252(value)});
    }
    const HRESULT result = hx::ToHResult([&] { hx::WriteProfileValues(path, values); });
    return FAILED(result) ? kNotWritten : kOk;
}

bool CHxIniFile::HasSection(std::string_view section) const
{
    return sections_.contains(StoredName(section));
}

std::string CHxIniFile::GetString(std::string_view section, std::string_view key,
                                  std::string_view fallback) const
{
    const auto keys = sections_.find(StoredName(section));
    if (keys == sections_.end())
        return std::string(fallback);
    const auto value = keys->second.find(StoredName(key));
    return value == keys->second.end() ? std::string(fallback) : value->second;
}

std::int32_t CHxIniFile::GetInt(std::string_view section, std::string_view key,
                                std::int32_t fallback) const
{
    const auto number = hx::ScanInteger(GetString(section, key));
    // Text that is no number gives the fallback, and so does one beyond 32 bits, such as
    // 3000000000.
    const bool usable = number && std::in_range<std::int32_t>(number.value);
    return usable ? static_cast<std::int32_t>(number.value) : fallback;
}

double CHxIniFile::GetDouble(std::string_view section, std::string_view key, double fallback) const
{
    const auto number = hx::ScanDouble(GetString(section, key));
    return number && !number.outOfRange ? number.value : fallback;
}

void CHxIniFile::TakeSections(const std::vector<hx::ProfileSection>& profile)
{
    // Built aside and moved in at the end, so an exception leaves the old content whole. A section
    // name that occurs twice keeps the entries of its last occurrence; the two are not merged.
    std::map<std::u16string, Keys> sections;
    for (const hx::ProfileSection& section : profile)
        sections[StoredName(section.name)] = ParseEntries(section.entries);
    sections_ = std::move(sections);
}

CHxIniFile::Keys CHxIniFile::ParseEntries(const std::vector<std::u16string>& entries) const
{
    Keys keys;
    for (const std::u16string& entry : entries) {
        const std::vector<std::u16string_view> fields = hx::Tokenize(entry, u"=");
        if (fields.empty())
            continue;
        // An entry without a value is kept with empty text, so looking it up gives that and not
        // the fallback.
        const std::u16string_view value = fields.size() > 1 ? fields[1] : u"";
        // Quotes around a value are dropped: "Lab" is stored as Lab. A repeated key keeps its last
        // value.
        keys[StoredName(fields[0])] = hx::ToWindows1252(hx::Trim(value, u"\"'"));
    }
    return keys;
}

std::u16string CHxIniFile::StoredName(std::u16string_view name) const
{
    // Storing and looking up both pass through here; a name folded on one side alone would not be
    // found.
    return ignoreCase_ ? hx::ToLower(name) : std::u16string(name);
}

std::u16string CHxIniFile::StoredName(std::string_view name) const
{
    return StoredName(hx::FromWindows1252(name));
}

} // namespace HXU
