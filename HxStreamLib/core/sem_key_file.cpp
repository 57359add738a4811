#include "HxStreamLib/core/sem_key_file.h"

#include "common/key_file/ini_file.h"
#include "platform/automation/date.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"

namespace hx::stream {
namespace {

constexpr std::string_view kSection = "SemImageFile";
constexpr std::string_view kAcquisitionKeys[] = {
    "Magnification",     "AcceleratingVoltage", "ExtractionVoltage",
    "SuppressorVoltage", "EmissionCurrent",
};
constexpr double kNanometersPerMicrometer = 1000;

int Field(std::string_view text, std::size_t start, std::size_t length)
{
    return start < text.size() ? LeadingInt(text.substr(start, length)) : 0;
}

/// The date is MM/DD/YYYY, or else YYYY-MM-DD with any separators; the time is HH:MM:SS.
std::optional<DATE> ParseSemDate(std::string_view date, std::string_view time)
{
    const bool monthFirst = date.size() > 2 && date[2] == '/';
    return DateFromCalendar({
        .year = Field(date, monthFirst ? 6 : 0, 4),
        .month = Field(date, monthFirst ? 0 : 5, 2),
        .day = Field(date, monthFirst ? 3 : 8, 2),
        .hour = Field(time, 0, 2),
        .minute = Field(time, 3, 2),
        .second = Field(time, 6, 2),
    });
}

} // namespace

std::optional<SemKeyFile> ReadSemKeyFile(const std::filesystem::path& image)
{
    const auto path = FindCompanion(std::filesystem::path(image).replace_extension(".txt"));
    HXU::CHxIniFile file;
    if (!path || file.Load(*path) != HXU::CHxIniFile::kOk || !file.HasSection(kSection))
        return std::nullopt;

    const auto number = [&](std::string_view key) { return file.GetDouble(kSection, key, 0); };
    SemKeyFile keys{
        .date = ParseSemDate(file.GetString(kSection, "Date"), file.GetString(kSection, "Time")),
        .stageX = number("StagePositionX"),
        .stageY = number("StagePositionY"),
        .stageZ = number("StagePositionZ"),
    };
    if (const double size = number("PixelSize"); size > 0)
        keys.pixelSizeInMicrometers = size / kNanometersPerMicrometer;
    for (const std::string_view key : kAcquisitionKeys) {
        if (const double value = number(key); value != 0)
            keys.acquisitionValues.push_back({FromWindows1252(key), value});
    }
    return keys;
}

} // namespace hx::stream
