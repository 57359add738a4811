#pragma once

#include "interfaces/host/frame.h"

#include <optional>
#include <string>

namespace hx::stream {

inline constexpr double kSecondsPerDay = 86400;

/// What a microscope's file knows about one plane. What it does not know stays as the frame has it.
struct FrameLabels {
    struct StagePosition {
        double x = 0;
        double y = 0;
    };

    std::optional<std::u16string> channelName;
    /// In nanometres.
    std::optional<double> emissionWavelength;
    std::optional<double> excitationWavelength;
    std::optional<double> numericalAperture;
    std::optional<double> refractiveIndex;
    /// Since the start of the series; in days unless the format says otherwise.
    std::optional<double> timePoint;

    std::optional<DATE> time;
    std::optional<StagePosition> position;
    std::optional<double> z;

    void ApplyTo(const api::Frame& frame) const;
};

/// As in "Channel 2".
std::u16string NumberedChannelName(std::int64_t number);

/// As in "525 nm".
std::u16string WavelengthChannelName(double nanometers);

/// The entry of a list from a file, which may be shorter than the order of the planes implies.
template <class T>
std::optional<T> EntryAt(const std::vector<T>& list, std::size_t index)
{
    return index < list.size() ? std::optional(list[index]) : std::nullopt;
}

} // namespace hx::stream
