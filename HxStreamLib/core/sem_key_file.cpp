/*
 * Reads the key file beside a microscope image and turns its settings and frame sections into a
 * SemKeyFile. ReadSemKeyFile finds the companion with the extension .txt, loads it and converts
 * units and dates; FindSemKeyFile runs the same reading to decide whether the file counts.
 */
#include "HxStreamLib/core/sem_key_file.h"

#include "common/key_file/sem_image_section.h"
#include "platform/automation/date.h"
#include "platform/files/paths.h"
#include "platform/text/numbers.h"

namespace hx::stream {
namespace {

constexpr double kNanometersPerMicrometer = 1000;

int Field(std::string_view text, std::size_t start, std::size_t length)
{
    // Text that ends too early yields 0, so the time "12:30" has 0 seconds. The check also keeps
    // substr from throwing for a start beyond the end.
    return start < text.size() ? LeadingInt(text.substr(start, length)) : 0;
}

/// The date is MM/DD/YYYY, or else YYYY-MM-DD with any separators; the time is HH:MM:SS.
std::optional<DATE> ParseSemDate(std::string_view date, std::string_view time)
{
    // A slash at index 2 decides the order. "03/15/2021" has its year at 6, month at 0 and day at
    // 3; "2021-03-15" has them at 0, 5 and 8.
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
    if (!path || file.Load(*path) != HXU::CHxIniFile::kOk)
        return std::nullopt;
    const std::optional<HXU::SemImageSettings> settings = HXU::ReadSemImageSettings(file);
    const std::optional<HXU::SemImageFrame> frame = HXU::ReadSemImageFrame(file);
    // Both parts are required; a text file that has only one of them is treated as no key file.
    if (!settings || !frame)
        return std::nullopt;

    SemKeyFile keys{
        .date = ParseSemDate(frame->date, frame->time),
        .stageX = frame->stageX,
        .stageY = frame->stageY,
        .stageZ = frame->stageZ,
    };
    // A pixel size of 2.5 becomes 0.0025 micrometers. Without one the field stays empty rather
    // than 0.
    if (settings->pixelSize)
        keys.pixelSizeInMicrometers = *settings->pixelSize / kNanometersPerMicrometer;
    const std::pair<std::u16string_view, double> acquisition[] = {
        {u"Magnification", settings->magnification},
        {u"AcceleratingVoltage", settings->acceleratingVoltage},
        {u"ExtractionVoltage", settings->extractionVoltage},
        {u"SuppressorVoltage", settings->suppressorVoltage},
        {u"EmissionCurrent", settings->emissionCurrent},
    };
    for (const auto& [name, value] : acquisition) {
        if (value != 0)
            keys.acquisitionValues.push_back({std::u16string(name), value});
    }
    return keys;
}

std::optional<std::filesystem::path> FindSemKeyFile(const std::filesystem::path& image)
{
    // Finding a .txt file is not enough, since it may be some unrelated text, so its content has
    // to be readable as well.
    if (!ReadSemKeyFile(image))
        return std::nullopt;
    return FindCompanion(std::filesystem::path(image).replace_extension(".txt"));
}

} // namespace hx::stream
