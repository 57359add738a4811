#pragma once

#include "HxStreamLib/core/frame_labels.h"

#include <filesystem>

namespace hx::stream {

enum class IcsAxis { Bits, Channel, X, Y, Z, Probe, Time, Other };

struct IcsDimension {
    IcsAxis axis = IcsAxis::Other;
    std::int32_t size = 0;
    double origin = 0;
    double scale = 0;
};

/// The header of an Image Cytometry Standard file.
struct IcsHeader {
    static constexpr double kTicksPerSecond = 1e7;

    /// The first varies fastest.
    std::vector<IcsDimension> dimensions;
    bool isReal = false;
    bool isSigned = false;

    std::string planeUnit;
    std::string zUnit;
    double ticksPerTimeUnit = kTicksPerSecond;

    std::vector<std::string> channelLabels;
    /// Without them, times are evenly spaced.
    std::optional<std::vector<double>> times;

    std::optional<double> emissionWavelength;
    std::optional<double> excitationWavelength;
    std::optional<double> numericalAperture;
    std::optional<double> refractiveIndex;
    std::optional<DATE> date;

    /// The last dimension of this kind, or else one of size 0.
    IcsDimension Along(IcsAxis axis) const;
    std::int32_t ChannelCount() const;
    std::int32_t PlaneCount() const;

    /// Their time points count ticks of 100 ns, and not days.
    FrameLabels LabelsOf(std::int32_t plane) const;
};

/// Only the first three lines must be right. A later one that is not ends the header.
IcsHeader ReadIcsHeader(const std::filesystem::path& path);

} // namespace hx::stream
