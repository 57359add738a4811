/*
 * Turns one section of a parsed key file into two records, the settings shared by a session and
 * the values of a single image. Both readers test for the section first, so its absence gives
 * nothing, while a missing key inside it gives 0 or an empty text.
 */
#include "common/key_file/sem_image_section.h"

namespace HXU {
namespace {

constexpr std::string_view kSection = "SemImageFile";

} // namespace

bool HasSemImageSection(const CHxIniFile& file)
{
    return file.HasSection(kSection);
}

std::optional<SemImageSettings> ReadSemImageSettings(const CHxIniFile& file)
{
    if (!file.HasSection(kSection))
        return std::nullopt;
    // A key without a readable number gives 0, which the caller cannot tell from a written 0.
    const auto number = [&](std::string_view key) { return file.GetDouble(kSection, key, 0); };
    SemImageSettings settings{
        {
            .magnification = number("Magnification"),
            .acceleratingVoltage = number("AcceleratingVoltage"),
            .extractionVoltage = number("ExtractionVoltage"),
            .suppressorVoltage = number("SuppressorVoltage"),
            .emissionCurrent = number("EmissionCurrent"),
        },
        file.GetString(kSection, "InstructName"),
    };
    // The fallback of 0 fails this test, so a missing size leaves pixelSize empty just as a
    // negative one does.
    if (const double size = number("PixelSize"); size > 0)
        settings.pixelSize = size;
    return settings;
}

std::optional<SemImageFrame> ReadSemImageFrame(const CHxIniFile& file)
{
    if (!file.HasSection(kSection))
        return std::nullopt;
    const auto number = [&](std::string_view key) { return file.GetDouble(kSection, key, 0); };
    return SemImageFrame{
        .stageX = number("StagePositionX"),
        .stageY = number("StagePositionY"),
        .stageZ = number("StagePositionZ"),
        .dataSize = file.GetString(kSection, "DataSize"),
        .date = file.GetString(kSection, "Date"),
        .time = file.GetString(kSection, "Time"),
    };
}

} // namespace HXU
