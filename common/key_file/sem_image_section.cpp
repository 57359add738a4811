#include "common/key_file/sem_image_section.h"

namespace HXU {

std::optional<SemImageSection> ReadSemImageSection(const CHxIniFile& file)
{
    constexpr std::string_view kSection = "SemImageFile";
    if (!file.HasSection(kSection))
        return std::nullopt;
    const auto number = [&](std::string_view key) { return file.GetDouble(kSection, key, 0); };
    SemImageSection section{
        .instructName = file.GetString(kSection, "InstructName"),
        .magnification = number("Magnification"),
        .acceleratingVoltage = number("AcceleratingVoltage"),
        .extractionVoltage = number("ExtractionVoltage"),
        .suppressorVoltage = number("SuppressorVoltage"),
        .emissionCurrent = number("EmissionCurrent"),
        .stageX = number("StagePositionX"),
        .stageY = number("StagePositionY"),
        .stageZ = number("StagePositionZ"),
        .dataSize = file.GetString(kSection, "DataSize"),
        .date = file.GetString(kSection, "Date"),
        .time = file.GetString(kSection, "Time"),
    };
    if (const double size = number("PixelSize"); size > 0)
        section.pixelSize = size;
    return section;
}

} // namespace HXU
