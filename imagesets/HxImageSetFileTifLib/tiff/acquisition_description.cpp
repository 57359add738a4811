#include "imagesets/HxImageSetFileTifLib/tiff/acquisition_description.h"

#include "platform/base/byte_reader.h"
#include "platform/text/numbers.h"

#include "platform/text/strings.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>

namespace hx::tifset {
namespace {

constexpr std::string_view kVersionInfo = "[Version Info]";
constexpr std::string_view kIntensityMapping = "[Intensity Mapping]";
constexpr std::string_view kAcquisitionParameters = "[Acquisition Parameters]";
constexpr std::string_view kRange = "Range=";
constexpr std::size_t kShortestText = 4;
/// The lower value follows the '=', the upper one starts this far behind the 'R'.
constexpr std::size_t kUpperOffset = 15;
constexpr std::size_t kValueWidth = 5;
constexpr int kLutEntries = 256;
/// The most digits of a colour of a look-up table entry.
constexpr std::size_t kColourDigits = 3;
constexpr std::uint32_t kWhite = 0xFFFFFF;

constexpr std::size_t npos = std::string_view::npos;

int IntegerAt(std::string_view text, std::size_t position, std::size_t width = npos)
{
    return position < text.size() ? LeadingInt(text.substr(position, width)) : 0;
}

/// Where keys of one family stand, such as "[LUT Ch12]" for 12, found in one walk of the text, so
/// that a text of many channels is not searched once for each.
class NumberedKeys {
public:
    NumberedKeys(std::string_view text, std::string_view prefix, std::string_view suffix,
                 std::size_t from = 0)
    {
        constexpr std::size_t kMostDigits = 9;
        for (std::size_t at = text.find(prefix, from); at != npos; at = text.find(prefix, at + 1)) {
            const std::size_t digits = at + prefix.size();
            std::size_t end = digits;
            while (end < text.size() && end - digits < kMostDigits && IsDigit(text[end]))
                ++end;
            // A number as the key would be written: no sign, no leading zero.
            const bool written = end > digits && (text[digits] != '0' || end == digits + 1);
            if (written && text.substr(end).starts_with(suffix))
                positions_[LeadingInt(text.substr(digits, end - digits))].push_back(at);
        }
    }

    /// The first key of the number at or after `from`, or npos.
    std::size_t Find(int number, std::size_t from = 0) const
    {
        const auto found = positions_.find(number);
        if (found == positions_.end())
            return npos;
        const auto at = std::ranges::lower_bound(found->second, from);
        return at == found->second.end() ? npos : *at;
    }

private:
    std::unordered_map<int, std::vector<std::size_t>> positions_;
};

/// Counts the entries of one key from `position` on, and takes their ranges.
int CountMappings(std::string_view text, std::string_view key, std::size_t& position,
                  AcquisitionDescription& description)
{
    int count = 0;
    for (;;) {
        const std::size_t found = text.find(key, position);
        if (found == npos)
            return count;
        ++count;
        const std::size_t range = text.find(kRange, found + key.size());
        // A range cut off by the end of the text is no range.
        if (range == npos || range + kUpperOffset + kValueWidth > text.size())
            return count;
        description.rangeMin.push_back(IntegerAt(text, range + kRange.size(), kValueWidth));
        description.rangeMax.push_back(IntegerAt(text, range + kUpperOffset, kValueWidth));
        position = range + kUpperOffset;
    }
}

int ReadChannelRanges(std::string_view text, bool newer, AcquisitionDescription& description)
{
    std::size_t position = text.find(kIntensityMapping);
    if (position == npos)
        return 1;
    int count = CountMappings(text, newer ? "Map Ch" : "Map ", position, description);
    if (count == 0 && newer)
        count = CountMappings(text, "Map ", position, description);
    return count == 0 ? 1 : count;
}

std::size_t SkipBlanks(std::string_view text, std::size_t position)
{
    while (position < text.size() && (text[position] == ' ' || text[position] == '\t'))
        ++position;
    return position;
}

/// Past the digits of a colour, of which there are at most three.
std::size_t SkipColourDigits(std::string_view text, std::size_t position)
{
    const std::size_t end = std::min(text.size(), position + kColourDigits);
    while (position < end && text[position] >= '0' && text[position] <= '9')
        ++position;
    return position;
}

/// The colour that a table of the section gives, if it runs from black to one hue. An entry holds
/// red, green and blue in three places each, padded with blanks or zeros; each is read from its
/// first digit, so that a green of one digit does not leave blue read from its second.
std::uint32_t ReadLutTint(std::string_view section)
{
    std::uint8_t entries[kLutEntries][3] = {};
    std::size_t position = 0;
    for (int i = 0; i < kLutEntries; ++i) {
        const std::string key = fmt::format("RGB {}=", i);
        const std::size_t found = section.find(key, position);
        if (found == npos)
            break;
        std::size_t at = found + key.size();
        for (int colour = 0; colour < 3; ++colour) {
            at = SkipBlanks(section, at);
            const std::size_t end = SkipColourDigits(section, at);
            entries[i][colour] = static_cast<std::uint8_t>(IntegerAt(section, at, end - at));
            position = at;
            at = end;
        }
    }
    const auto [r0, g0, b0] = entries[0];
    const auto [r, g, b] = entries[kLutEntries - 1];
    const std::uint32_t colour = r | g << 8 | b << 16;
    return r0 + g0 + b0 == 0 && colour != kWhite ? colour : 0;
}

void ReadLutTints(std::string_view text, bool newer, AcquisitionDescription& description)
{
    const NumberedKeys sections(text, newer ? "[LUT Ch" : "[LUT ", "]");
    for (int k = 0; k < description.channelCount; ++k) {
        const std::size_t start = sections.Find(k);
        std::uint32_t tint = 0;
        if (start != npos) {
            // A table ends where the next section begins.
            const std::size_t body = text.find(']', start) + 1;
            tint = ReadLutTint(text.substr(body, text.find('[', body) - body));
        }
        description.tints.push_back(tint);
    }
}

std::string_view TrimTrailingSpaces(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

void ReadDyes(std::string_view text, AcquisitionDescription& description)
{
    description.names.assign(description.channelCount, {});
    std::size_t position = text.find(kAcquisitionParameters);
    if (position == npos)
        return;
    const NumberedKeys spaced(text, "Channel ", " Dye=", position);
    const NumberedKeys joined(text, "Channel ", "Dye=", position);
    for (int n = 1; n <= description.channelCount; ++n) {
        std::size_t found = spaced.Find(n, position);
        if (found == npos)
            found = joined.Find(n, position);
        if (found == npos)
            continue;
        const std::size_t value = text.find('=', found) + 1;
        const std::size_t end = text.find('\r', value);
        if (end == npos)
            continue;
        description.names[n - 1] = TrimTrailingSpaces(text.substr(value, end - value));
        position = value;
    }
}

std::string_view TextOf(std::string_view text)
{
    return text.substr(0, text.find('\0'));
}

} // namespace

bool HasAcquisitionDescription(std::string_view text)
{
    text = TextOf(text);
    return text.size() >= kShortestText &&
           (text.find(kVersionInfo) != npos || text.find(kIntensityMapping) != npos);
}

AcquisitionDescription ReadAcquisitionDescription(std::string_view text)
{
    text = TextOf(text);
    AcquisitionDescription description;
    if (!HasAcquisitionDescription(text))
        return description;
    const bool newer = text.find(kVersionInfo) != npos;
    description.channelCount = ReadChannelRanges(text, newer, description);
    ReadLutTints(text, newer, description);
    ReadDyes(text, description);
    return description;
}

std::optional<DimensionHeader> DecodeDimensionHeader(ByteSpan record)
{
    constexpr std::size_t kSmallest = 1453;
    constexpr std::size_t kLargest = 1456;
    constexpr std::size_t kFirstAxis = 284;
    constexpr std::size_t kAxisSize = 100;
    constexpr std::size_t kAxes = 10;
    if (record.size() < kSmallest || record.size() > kLargest)
        return std::nullopt;

    struct Axis {
        std::string name;
        std::int32_t size;
        double resolution;
        std::string unit;
    };
    std::vector<Axis> axes;
    for (std::size_t i = 0; i < kAxes; ++i) {
        ByteReader in(record.subspan(kFirstAxis + i * kAxisSize, kAxisSize));
        Axis axis;
        axis.name = in.FixedText(16);
        axis.size = in.I32();
        in.Skip(8);
        axis.resolution = in.F64();
        axis.unit = in.FixedText(64);
        axes.push_back(std::move(axis));
    }

    DimensionHeader header;
    const bool xFirst = axes[0].name.find('X') != npos;
    const Axis& x = axes[xFirst ? 0 : 1];
    header.xPixelSize = x.resolution;
    header.yPixelSize = axes[xFirst ? 1 : 0].resolution;
    header.unit = x.unit;
    for (std::size_t i = 2; i < kAxes; ++i) {
        if (axes[i].name.find('Z') != npos) {
            header.zCount = axes[i].size;
            header.zStep = axes[i].resolution;
            header.zUnit = axes[i].unit;
        }
        if (axes[i].name.find('T') != npos) {
            header.timeCount = axes[i].size;
            header.timeStep = axes[i].resolution;
            header.timeUnit = axes[i].unit;
        }
    }
    return header;
}

} // namespace hx::tifset
