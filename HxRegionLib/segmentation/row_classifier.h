#pragma once

#include "HxRegionLib/geometry/runs.h"

#include <memory>

namespace hx::region {

/// The values from low to high, both included. With low above high it wraps round, and has the
/// values from low up and those up to high.
struct IntensityRange {
    double low = 0;
    double high = 0;

    bool operator==(const IntensityRange&) const = default;
};

/// What a threshold knows about the pixels that it reads.
struct SourceFormat {
    bool isInteger = true;
    int bytesPerValue = 1;
    int channels = 1;
    /// The lowest and the highest value that a channel can have.
    IntensityRange limits;
    /// The first channel is a hue, whose ends meet.
    bool hasHue = false;
};

/// Turns rows of pixels into the runs of those that pass a range for each channel.
class CHxThresholdOneSection {
public:
    /// There is a range for every channel. Of several channels, only those in the mask are tested.
    /// Throws E_INVALIDARG for other values than 8, 16 and 32-bit integers and 32-bit floats.
    static std::unique_ptr<CHxThresholdOneSection> Create(const SourceFormat& format,
                                                          std::span<const IntensityRange> ranges,
                                                          uint32_t channelMask);

    virtual ~CHxThresholdOneSection() = default;

    /// Appends the runs within `columns`, given the address of the pixel in the first of them.
    virtual void ClassifyRow(const void* pixels, Run columns, std::vector<Run>& runs) const = 0;
};

} // namespace hx::region
