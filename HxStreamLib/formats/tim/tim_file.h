#pragma once

#include "HxStreamLib/core/frame_labels.h"

#include <filesystem>

namespace hx::stream {

/// A Perkin-Elmer timing file, with the Z positions that lie beside it.
struct TimFile {
    struct PixelSize {
        std::string unit;
        double x = 0;
        double y = 0;
    };

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bitDepth = 0;
    std::optional<PixelSize> pixelSize;

    // Z varies fastest, then time, then the channel.
    std::int32_t zCount = 1;
    std::int32_t timeCount = 0;
    std::int32_t channelCount = 0;

    /// A file without names labels no plane.
    bool hasNames = true;
    std::vector<std::string> names;
    /// For each time, those of its channels.
    std::vector<double> seconds;
    std::vector<double> zPositions;
    /// How much later than the first plane of its stack each was taken.
    std::vector<double> zDelays;
    /// From the name of the file.
    std::optional<DATE> date;

    std::int32_t PlaneCount() const;
    FrameLabels LabelsOf(std::int32_t plane) const;
};

TimFile ReadTimFile(const std::filesystem::path& path);

} // namespace hx::stream
