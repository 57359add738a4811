#pragma once

#include "platform/automation/vartype.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace hx::stream {

/// What a scanning electron microscope records in a text file beside each of its images.
struct SemKeyFile {
    struct Value {
        std::u16string name;
        double value;
    };

    std::optional<double> pixelSizeInMicrometers;
    std::optional<DATE> date;
    /// The magnification, the voltages and the emission current, as far as they are not 0.
    std::vector<Value> acquisitionValues;
    double stageX = 0;
    double stageY = 0;
    double stageZ = 0;
};

/// Nothing if the image has no such file.
std::optional<SemKeyFile> ReadSemKeyFile(const std::filesystem::path& image);

/// The file that ReadSemKeyFile reads, if it finds what it reads there.
std::optional<std::filesystem::path> FindSemKeyFile(const std::filesystem::path& image);

} // namespace hx::stream
