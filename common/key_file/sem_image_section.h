#pragma once

// The section "SemImageFile" that scanning electron microscopes write as key-file text beside
// their images or into a tag of them. Its readers each take their own dates and units from it.

#include "common/key_file/ini_file.h"

#include <optional>
#include <string>

namespace HXU {

/// An electron microscope's magnification and beam, in the units of its file.
struct MicroscopeBeam {
    double magnification = 0;
    double acceleratingVoltage = 0;
    double extractionVoltage = 0;
    double suppressorVoltage = 0;
    double emissionCurrent = 0;
};

/// What holds for every image of an instrument's session.
struct SemImageSettings : MicroscopeBeam {
    /// The instrument; a side-car names one.
    std::string instructName;
    /// In nanometres; nothing unless positive.
    std::optional<double> pixelSize;
};

/// What tells one image from the next.
struct SemImageFrame {
    double stageX = 0;
    double stageY = 0;
    double stageZ = 0;
    /// "WIDTHxHEIGHT" in pixels.
    std::string dataSize;
    std::string date;
    std::string time;
};

bool HasSemImageSection(const CHxIniFile& file);

/// Nothing without the section.
std::optional<SemImageSettings> ReadSemImageSettings(const CHxIniFile& file);
std::optional<SemImageFrame> ReadSemImageFrame(const CHxIniFile& file);

} // namespace HXU
