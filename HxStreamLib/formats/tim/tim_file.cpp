/*
 * Reads a timing file and its Z companion into a TimFile, and works out the labels of a plane from
 * the lists in it. The first line decides which parts the file has, so it is parsed before the
 * entries, whose checks depend on it. Entries are either channel declarations or times, and the
 * number of times follows from both. LabelsOf then splits a plane number into Z, time and channel
 * to index the lists.
 */
#include "HxStreamLib/formats/tim/tim_file.h"

#include "HxStreamLib/core/properties_only.h"
#include "platform/automation/date.h"
#include "platform/base/numeric.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

#include <algorithm>

namespace hx::stream {
namespace {

using Fields = std::vector<std::string_view>;

/// The counts, the width and the height come before the entries.
constexpr std::size_t kLeadingLines = 3;
// Four for the year, and two each for month, day, hour, minute and second.
constexpr std::size_t kDateDigits = 14;
/// The lists of the Z file, each of a line for every plane of a stack.
constexpr std::size_t kZLists = 4;

// Takes the unit and two sizes from three fields in a row, so the caller must know that they
// exist: from field 2 that needs five fields, from field 5 eight.
TimFile::PixelSize PixelSizeAt(const Fields& fields, std::size_t first)
{
    return {std::string(fields[first]), LeadingDouble(fields[first + 1]),
            LeadingDouble(fields[first + 2])};
}

/// The form of the line is told by the number of its fields. Of an unknown one only the first
/// counts, which is the number of entries.
std::size_t ParseCountLine(TimFile& file, const Fields& fields)
{
    Require(!fields.empty(), kInvalidSource, "The first line is empty.");
    std::int32_t zCount = 0;
    if (fields.size() == 4) {
        zCount = LeadingInt(fields[3]);
        // Allows entries without a fourth field, which ParseEntry otherwise refuses.
        file.hasNames = false;
    } else if (fields.size() == 5) {
        file.pixelSize = PixelSizeAt(fields, 2);
    } else if (fields.size() >= 8 && fields[1][0] == '0' && fields[2][0] == '0') {
        zCount = LeadingInt(fields[3]);
        file.pixelSize = PixelSizeAt(fields, 5);
    }
    Require(zCount >= 0, kInvalidSource, "The number of Z planes is negative.");
    // At least 1, because LabelsOf and ReadZFile divide by it.
    file.zCount = std::max(zCount, 1);
    return std::max(LeadingInt(fields[0]), 0);
}

// Looks at the third field before it counts them, so there must be at least three, as ParseEntry
// ensures. A third field that starts with "T" declares a channel, but one that starts with a digit
// does not.
bool DeclaresChannel(const Fields& fields)
{
    const auto initial = static_cast<std::uint8_t>(fields[2][0]);
    return fields.size() == 3 && initial >= 'I' && initial <= 0x7F;
}

void ParseEntry(TimFile& file, const Fields& fields)
{
    Require(fields.size() >= 3, kInvalidSource, "An entry has fewer than three fields.");
    if (DeclaresChannel(fields)) {
        ++file.channelCount;
        return;
    }
    file.seconds.push_back(LeadingDouble(fields[0]));
    // The first depth above zero holds for the whole file.
    if (file.bitDepth == 0)
        file.bitDepth = std::max(LeadingInt(fields[1]), 0);
    if (fields.size() > 3)
        file.names.emplace_back(fields[3]);
    else
        Require(!file.hasNames, kInvalidSource, "An entry names no channel.");
}

/// The file has four lists of one line for each Z plane, of which the first and the last are used.
void ReadZFile(TimFile& file, std::filesystem::path path)
{
    // "exp.tim" has its positions in "expzpo", without a dot.
    const auto found = FindCompanion(path.replace_extension().concat("zpo"));
    // The companion is optional: without it the planes just get no positions or delays.
    if (!found || !FileExists(*found))
        return;
    HeaderLines lines(*found);
    for (std::size_t i = 0; i < kZLists * std::size_t(file.zCount); ++i) {
        const std::optional<std::string_view> line = lines.Next();
        if (!line)
            return;
        if (const std::size_t list = i / file.zCount; list == 0)
            file.zPositions.push_back(LeadingDouble(*line));
        else if (list == kZLists - 1)
            file.zDelays.push_back(LeadingDouble(*line));
    }
}

/// As in "cells20040305143000".
std::optional<DATE> DateAtEndOf(std::string_view name)
{
    if (name.size() < kDateDigits)
        return std::nullopt;
    const std::string_view digits = name.substr(name.size() - kDateDigits);
    if (!std::ranges::all_of(digits, IsDigit))
        return std::nullopt;
    const auto pair = [&](std::size_t start) { return LeadingInt(digits.substr(start, 2)); };
    return DateFromCalendar(
        {LeadingInt(digits.substr(0, 4)), pair(4), pair(6), pair(8), pair(10), pair(12)});
}

} // namespace

std::int32_t TimFile::PlaneCount() const
{
    return CheckedProduct<std::int32_t>(zCount, timeCount, channelCount);
}

// The plane must lie below PlaneCount, which also keeps the divisors from being zero. With 5 Z
// planes, 10 times and 2 channels, plane 63 has Z 3, time 2 and channel 1, so its seconds are
// entry 2 * 2 + 1 = 5.
FrameLabels TimFile::LabelsOf(std::int32_t plane) const
{
    if (!hasNames)
        return {};
    const std::size_t z = plane % zCount;
    const std::size_t firstOfTime = std::size_t(plane / zCount % timeCount) * channelCount;
    const std::size_t channel = plane / zCount / timeCount;

    FrameLabels labels;
    if (const std::optional<std::string> name = EntryAt(names, channel)) {
        // A name that starts with a number, such as "525", also serves as the wavelength.
        labels.channelName = FromWindows1252(*name);
        if (const std::int32_t nanometers = LeadingInt(*name); nanometers != 0)
            labels.emissionWavelength = nanometers;
    }
    const std::optional<double> delay = EntryAt(zDelays, z);
    // Positions are read before delays, so a plane that has a delay has a position too.
    if (delay)
        labels.z = zPositions[z];
    // Times are in days, as a DATE is. A single time gets no time point.
    if (const auto start = EntryAt(seconds, firstOfTime); start && timeCount > 1)
        labels.timePoint = *start / kSecondsPerDay;
    if (const auto taken = EntryAt(seconds, firstOfTime + channel); taken && date)
        labels.time = *date + (*taken + delay.value_or(0)) / kSecondsPerDay;
    return labels;
}

TimFile ReadTimFile(const std::filesystem::path& path)
{
    HeaderLines lines(path);
    const std::vector<std::string> leading = lines.Take(kLeadingLines);
    Require(leading.size() == kLeadingLines, kInvalidSource, "The file is no timing file.");
    TimFile file;
    const std::size_t entries = ParseCountLine(file, SplitFields(leading[0]));
    file.width = LeadingInt(leading[1]);
    file.height = LeadingInt(leading[2]);

    for (std::size_t i = 0; i < entries; ++i) {
        const std::optional<std::string_view> line = lines.Next();
        Require(line.has_value(), kInvalidSource, "Entries are missing.");
        ParseEntry(file, SplitFields(*line));
    }
    Require(file.channelCount >= 1, kInvalidSource, "The file declares no channel.");
    // The entries include one declaration for each channel: 22 entries with 2 channels are 2
    // declarations and 20 times, so 22 / 2 - 1 = 10. The check above keeps the divisor from being
    // zero.
    file.timeCount = static_cast<std::int32_t>(entries) / file.channelCount - 1;

    if (file.zCount > 1)
        ReadZFile(file, path);
    file.date = DateAtEndOf(path.stem().native());
    return file;
}

} // namespace hx::stream
