#pragma once

// What electron microscopes write beside or into their tiles as key-file text: a scanning
// microscope's side-car (section SemImageFile) and a transmission microscope's description
// (section TemImageFile).

#include "common/key_file/sem_image_section.h"
#include "platform/automation/vartype.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace hx::tifset {

/// What a set takes from its first side-car or description.
struct MicroscopeSettings : HXU::MicroscopeBeam {
    /// In micrometres; nothing unless the file gives a positive size.
    std::optional<double> pixelSize;
};

/// What each tile's side-car or description says of it.
struct MicroscopeFrame {
    double stageX = 0;
    double stageY = 0;
    /// Nothing without a date in either form, or without a time.
    std::optional<DATE> date;
    /// A date and a time are given, the date in neither form: a transmission microscope's tile
    /// then takes its TIFF file's date.
    bool datedOtherwise = false;
};

/// Nothing without the section.
std::optional<MicroscopeSettings> ReadSemSettings(const HXU::CHxIniFile& file);
std::optional<MicroscopeSettings> ReadTemSettings(const HXU::CHxIniFile& file);

/// 52008 without the section, or when its DataSize is not the tile's size.
MicroscopeFrame ReadSemFrame(const HXU::CHxIniFile& file, std::int32_t tileWidth,
                             std::int32_t tileHeight);
/// 52008 without the section. A date of another form is left to the caller's fallback.
MicroscopeFrame ReadTemFrame(const HXU::CHxIniFile& file);

/// "YYYY/MM/DD" or "MM/DD/YYYY", with "HH:MM:SS"; nothing for any other form.
std::optional<DATE> ParseMicroscopeDate(std::string_view date, std::string_view time);

/// Whether a ".txt" file is taken for a side-car: it is, unless it is a key file with the
/// section whose InstructName is empty, or it cannot be read.
bool ProbeSemSidecar(const std::filesystem::path& path);

/// The tile that a side-car stands for: its name with the last three characters replaced by
/// those of the kind's extension.
std::u16string TileFileNameFromSidecar(std::u16string_view sidecarName, int kind);

} // namespace hx::tifset
