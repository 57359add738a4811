/*
 * Reads the text header of an Image Cytometry Standard file into an IcsHeader. ReadIcsHeader
 * checks the three leading lines, then feeds the rest one by one to a KeywordParser, which picks a
 * handler by the first two fields. A handler that finds a line unusable answers false, which ends
 * the reading but keeps what was gathered so far; only a size out of range throws. The order of
 * lines matters: the number of parameters creates the dimensions, and the later layout, scale,
 * label and time lines fill them or are measured against them.
 */
#include "HxStreamLib/formats/ics/ics_header.h"

#include "HxStreamLib/core/messages.h"
#include "HxStreamLib/core/properties_only.h"
#include "platform/automation/date.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace hx::stream {
namespace {

using Values = std::span<const std::string_view>;

/// The separators, the version and the name of the data file.
constexpr std::size_t kLeadingLines = 3;
// A line of 1023 characters is still parsed, and one of 1024 ends the header.
constexpr std::size_t kLongestLine = 1023;
constexpr std::int32_t kMostDimensions = 20;
constexpr std::size_t kLongestLabel = 31;
constexpr double kTicksPerMillisecond = IcsHeader::kTicksPerSecond / 1000;

// Names must match as a whole, apart from case. Any other name becomes IcsAxis::Other, which still
// counts towards the planes.
constexpr std::pair<std::string_view, IcsAxis> kAxisNames[] = {
    {"bits", IcsAxis::Bits},
    {"ch", IcsAxis::Channel},
    {"channel", IcsAxis::Channel},
    {"channels", IcsAxis::Channel},
    {"x", IcsAxis::X},
    {"y", IcsAxis::Y},
    {"z", IcsAxis::Z},
    {"probe", IcsAxis::Probe},
    {"t", IcsAxis::Time},
    {"time", IcsAxis::Time},
};

constexpr std::string_view kMonths[] = {"january",   "february", "march",    "april",
                                        "may",       "june",     "july",     "august",
                                        "september", "october",  "november", "december"};

IcsAxis AxisNamed(std::string_view name)
{
    for (const auto& [known, axis] : kAxisNames) {
        if (EqualsNoCase(name, known))
            return axis;
    }
    return IcsAxis::Other;
}

bool StartsWith(Values values, std::string_view word)
{
    return !values.empty() && EqualsNoCase(values[0], word);
}

/// As many of the values as are wanted, or as there are.
Values UpTo(std::int32_t count, Values values)
{
    // A negative count, which a damaged size can give, takes nothing.
    return values.first(std::min<std::size_t>(std::max(count, 0), values.size()));
}

/// Reads "Friday March 5 14:30:00 2004" and "Friday March 5, 2004 14:30:00".
std::optional<DATE> ParseHistoryDate(std::string_view text)
{
    enum { kWeekday, kMonth, kDay, kWordCount = 7 };
    const std::vector<std::string_view> words = Tokenize(text, "\t ,;:");
    if (words.size() < kWordCount)
        return std::nullopt;
    const auto month = std::ranges::find(kMonths, ToLower(words[kMonth]));
    if (month == std::end(kMonths))
        return std::nullopt;

    // Only the second form has a comma after the month. Its words are weekday, month, day, year,
    // hour, minute, second, so the clock starts at word 4 and the year is word 3. In the first
    // form the clock starts at word 3 and the year is word 6.
    const bool yearFirst = text.find(',', words[kMonth].data() - text.data()) != text.npos;
    const std::size_t clock = yearFirst ? kDay + 2 : kDay + 1;
    return DateFromCalendar({
        .year = LeadingInt(words[yearFirst ? kDay + 1 : clock + 3]),
        .month = static_cast<int>(month - kMonths) + 1,
        .day = LeadingInt(words[kDay]),
        .hour = LeadingInt(words[clock]),
        .minute = LeadingInt(words[clock + 1]),
        .second = LeadingInt(words[clock + 2]),
    });
}

/// A size beyond what the header's numbers can be is damage, not a size to be saturated.
std::int32_t SizeOf(std::string_view text)
{
    // Two limits apply: 3000000000 fits the 64 bits of the scan but not the result, and throws
    // too. Negative sizes pass, and PlaneCount takes them as 0.
    const Scanned<std::int64_t> size = ScanInteger(text);
    Require(!size.outOfRange && std::in_range<std::int32_t>(size.value), kInvalidSource,
            fmt::format("The layout sizes hold a number out of range: {}.", text));
    return static_cast<std::int32_t>(size.value);
}

/// Each member that takes a line answers whether the header goes on.
class KeywordParser {
public:
    bool ParseLine(std::string_view line)
    {
        if (line.size() > kLongestLine)
            return false;
        const std::vector<std::string_view> fields = SplitFields(line);
        // A blank line or a lone word is skipped and does not end the header. The same goes for
        // categories that are not known below.
        if (fields.size() < 2)
            return true;
        const std::string category = ToLower(fields[0]);
        const std::string key = ToLower(fields[1]);
        const Values values = Values(fields).subspan(2);
        if (category == "layout")
            return ParseLayout(key, values);
        if (category == "representation")
            return ParseRepresentation(key, values);
        if (category == "parameter")
            return ParseParameter(key, values);
        if (category == "sensor" && key == "s_params")
            ParseSensor(values);
        else if (category == "history")
            ParseHistory(line);
        return true;
    }

    IcsHeader header;

private:
    /// Hands each dimension its value, and answers whether every one had one.
    template <class Take>
    bool ForEachDimension(Values values, Take take)
    {
        // Values beyond the last dimension are ignored. If there are too few, those present are
        // still stored before the answer ends the header.
        for (std::size_t i = 0; i < std::min(values.size(), header.dimensions.size()); ++i)
            take(header.dimensions[i], values[i]);
        return values.size() >= header.dimensions.size();
    }

    bool ParseLayout(std::string_view key, Values values)
    {
        if (key == "order")
            return ForEachDimension(values, std::bind_front(&KeywordParser::TakeName, this));
        if (key == "sizes")
            return ForEachDimension(values, [](auto& d, auto size) { d.size = SizeOf(size); });
        if (key == "coordinates")
            return StartsWith(values, "cartesian") || StartsWith(values, "video");
        // Until this line has come there are no dimensions, and an order or sizes line would store
        // nothing. A count of 25 is cut to 20, and one below 0 becomes 0.
        if (key == "parameters" && !values.empty())
            header.dimensions.resize(std::clamp(LeadingInt(values[0]), 0, kMostDimensions));
        return !values.empty() || (key != "parameters" && key != "significant_bits");
    }

    bool ParseRepresentation(std::string_view key, Values values)
    {
        if (key == "format") {
            header.isReal |= StartsWith(values, "real");
            return StartsWith(values, "real") || StartsWith(values, "integer");
        }
        if (key == "sign") {
            header.isSigned |= StartsWith(values, "signed");
            return StartsWith(values, "signed") || StartsWith(values, "unsigned");
        }
        // Compressed data ends the header here, so later keywords are not read.
        if (key == "compression")
            return StartsWith(values, "uncompressed");
        // Samples of up to 8 bits need one entry, wider ones at least two. The bits must therefore
        // be known from the sizes line; without them the size is 0 and one entry is enough.
        if (key == "byte_order")
            return values.size() >= (header.Along(IcsAxis::Bits).size <= 8 ? 1U : 2U);
        return true;
    }

    bool ParseParameter(std::string_view key, Values values)
    {
        if (key == "origin")
            return ForEachDimension(values, [](auto& d, auto at) { d.origin = LeadingDouble(at); });
        if (key == "scale")
            return ParseScales(values);
        if (key == "units")
            return ForEachDimension(values, std::bind_front(&KeywordParser::TakeUnit, this));
        // Labels stand under the name that the order line gave the channels, such as "ch", so that
        // line must come first.
        if (key == "probe" || key == channelKey_)
            return ParseLabels(values);
        if (key == "t")
            return ParseTimes(values);
        return true;
    }

    /// Some writers give the channels no scale, so that the line is one value short.
    bool ParseScales(Values values)
    {
        // With dimensions bits, x, y, ch, z and the values 1, 0.1, 0.1, 0.5, the channel is passed
        // over and z gets 0.5. Without the skip, the channel would take 0.5 and z would keep 0.
        const bool oneShort = values.size() + 1 == header.dimensions.size();
        const bool isComplete = oneShort || values.size() >= header.dimensions.size();
        for (IcsDimension& dimension : header.dimensions) {
            if (values.empty() || (oneShort && dimension.axis == IcsAxis::Channel))
                continue;
            dimension.scale = LeadingDouble(values[0]);
            values = values.subspan(1);
        }
        return isComplete;
    }

    bool ParseLabels(Values values)
    {
        // A repeated line replaces the earlier labels and does not add to them.
        header.channelLabels.clear();
        for (const std::string_view label : UpTo(header.ChannelCount(), values))
            header.channelLabels.emplace_back(label.substr(0, kLongestLabel));
        return std::ssize(values) >= header.ChannelCount();
    }

    bool ParseTimes(Values values)
    {
        const std::int32_t count = std::max(header.Along(IcsAxis::Time).size, 1);
        // From here on the list exists, even if empty, and LabelTime uses it in place of even
        // spacing.
        header.times.emplace();
        for (const std::string_view time : UpTo(count, values))
            header.times->push_back(LeadingDouble(time));
        return std::ssize(values) >= count;
    }

    void ParseSensor(Values values)
    {
        if (values.size() < 2)
            return;
        // Only the first value after the name is used, so a line with one value per channel yields
        // that of the first.
        const double value = LeadingDouble(values[1]);
        if (StartsWith(values, "LambdaEm"))
            header.emissionWavelength = value;
        else if (StartsWith(values, "LambdaEx"))
            header.excitationWavelength = value;
        else if (StartsWith(values, "NumAperture"))
            header.numericalAperture = value;
        else if (StartsWith(values, "RefrInxMedium"))
            header.refractiveIndex = value;
    }

    void ParseHistory(std::string_view line)
    {
        constexpr std::string_view kKey = "date";
        // The whole line is searched, because the word may stand in any field of a history entry.
        // A date that cannot be parsed leaves an earlier one in place, while a later good one
        // replaces it.
        const std::size_t found = FindNoCase(line, kKey);
        if (found == line.npos)
            return;
        if (const std::optional<DATE> date = ParseHistoryDate(line.substr(found + kKey.size())))
            header.date = date;
    }

    void TakeName(IcsDimension& dimension, std::string_view name)
    {
        dimension.axis = AxisNamed(name);
        if (dimension.axis == IcsAxis::Channel)
            channelKey_ = ToLower(name);
    }

    // X and Y share one unit, so the later of the two wins. A time unit that matches neither
    // letter leaves the ticks as they were, which is seconds by default.
    void TakeUnit(const IcsDimension& dimension, std::string_view unit)
    {
        if (dimension.axis == IcsAxis::X || dimension.axis == IcsAxis::Y)
            header.planeUnit = unit;
        else if (dimension.axis == IcsAxis::Z)
            header.zUnit = unit;
        else if (dimension.axis == IcsAxis::Time && StartsWithNoCase(unit, "s"))
            header.ticksPerTimeUnit = IcsHeader::kTicksPerSecond;
        else if (dimension.axis == IcsAxis::Time && StartsWithNoCase(unit, "m"))
            header.ticksPerTimeUnit = kTicksPerMillisecond;
    }

    /// What the file calls its channels, which is also the key of their labels.
    std::string channelKey_;
};

// The first line must be empty or a single tab. The version needs a value, but which one is not
// checked, and the data file's name is not looked at.
bool StartsAsHeader(const std::vector<std::string>& lines)
{
    if (lines.size() < kLeadingLines || (!lines[0].empty() && lines[0] != "\t"))
        return false;
    const std::vector<std::string_view> version = SplitFields(lines[1]);
    return StartsWith(version, "ics_version") && version.size() > 1 &&
           StartsWith(SplitFields(lines[2]), "filename");
}

} // namespace

IcsHeader ReadIcsHeader(const std::filesystem::path& path)
{
    // The keywords end at a line that is too long, so nothing after one need be read.
    HeaderLines lines(path, kLongestLine + 1);
    // Taking these lines also moves past them, so the parser starts at the fourth.
    Require(StartsAsHeader(lines.Take(kLeadingLines)), kInvalidSource,
            "The file is no Image Cytometry Standard header.");
    KeywordParser parser;
    while (const std::optional<std::string_view> line = lines.Next()) {
        if (!parser.ParseLine(*line))
            break;
    }
    // A member is not moved implicitly on return, so without std::move the whole header would be
    // copied.
    return std::move(parser.header);
}

} // namespace hx::stream
