#include "platform/files/profile.h"

#include "platform/files/replacement.h"
#include "platform/text/encoding.h"
#include "platform/text/strings.h"

#include <algorithm>
#include <optional>
#include <set>

namespace hx {
namespace {

using Lines = std::vector<std::u16string>;

std::optional<std::u16string_view> SectionName(std::u16string_view line)
{
    line = Trim(line);
    if (!line.starts_with(u'['))
        return std::nullopt;
    line.remove_prefix(1);
    return Trim(line.substr(0, line.find(u']')));
}

std::u16string_view KeyOf(std::u16string_view line)
{
    return Trim(line.substr(0, line.find(u'=')));
}

std::u16string NormalizedEntry(std::u16string_view line)
{
    std::u16string entry(KeyOf(line));
    if (const std::size_t equals = line.find(u'='); equals != line.npos)
        entry.append(u"=").append(Trim(line.substr(equals + 1)));
    return entry;
}

void SetValue(Lines& lines, const ProfileValue& value)
{
    const auto header = std::ranges::find_if(lines, [&](const std::u16string& line) {
        const auto name = SectionName(line);
        return name && EqualsNoCase(*name, value.section);
    });
    if (header == lines.end()) {
        lines.push_back(u"[" + value.section + u"]");
        lines.push_back(value.key + u"=" + value.value);
        return;
    }

    // Readers differ on which of two equal keys counts, so both get the value.
    bool found = false;
    auto lastUsed = header;
    for (auto line = header + 1; line != lines.end() && !SectionName(*line); ++line) {
        if (Trim(*line).empty())
            continue;
        lastUsed = line;
        if (EqualsNoCase(KeyOf(*line), value.key)) {
            *line = std::u16string(KeyOf(*line)) + u"=" + value.value;
            found = true;
        }
    }
    if (!found)
        lines.insert(lastUsed + 1, value.key + u"=" + value.value);
}

} // namespace

std::vector<ProfileSection> ParseProfile(std::u16string_view text)
{
    std::vector<ProfileSection> sections;
    std::set<std::u16string_view, LessNoCase> seen;
    bool collecting = false;
    for (std::u16string_view line : SplitLines(text)) {
        line = Trim(UpToNul(line));
        if (const auto name = SectionName(line)) {
            collecting = !name->empty() && seen.insert(*name).second;
            if (collecting)
                sections.push_back({std::u16string(*name), {}});
        } else if (collecting && !line.empty() && !line.starts_with(u';')) {
            sections.back().entries.push_back(NormalizedEntry(line));
        }
    }
    return sections;
}

std::vector<ProfileSection> ReadProfile(const std::filesystem::path& path)
{
    return ParseProfile(DecodeTextFile(TryReadWholeFile(path).value_or(Bytes())));
}

void WriteProfileValues(const std::filesystem::path& path, std::span<const ProfileValue> values)
{
    const Bytes file = ReadWholeFile(path);
    const std::u16string original = DecodeTextFile(file);
    const std::vector<std::u16string_view> originalLines = SplitLines(original);
    Lines lines(originalLines.begin(), originalLines.end());
    for (const ProfileValue& value : values)
        SetValue(lines, value);

    std::u16string text;
    for (const std::u16string& line : lines)
        text.append(line).append(u"\r\n");
    WriteWholeFile(path, EncodeTextFile(text, DetectEncoding(file)));
}

} // namespace hx
