#pragma once

#include "platform/base/byte_order.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hx::tifset {

/// What the acquisition description in a set's ImageDescription says of its channels. Every list
/// but the ranges has one entry per channel, empty where the text has none.
struct AcquisitionDescription {
    int channelCount = 1;
    std::vector<double> rangeMin;
    std::vector<double> rangeMax;
    /// 0x00BBGGRR of a look-up table that runs from black to one colour; 0 for none.
    std::vector<std::uint32_t> tints;
    /// The dyes.
    std::vector<std::string> names;
};

/// Whether the text is an acquisition description at all.
bool HasAcquisitionDescription(std::string_view text);

/// Never fails: what is missing or malformed keeps its default.
AcquisitionDescription ReadAcquisitionDescription(std::string_view text);

/// The axes of the dimension header of tag 34361.
struct DimensionHeader {
    double xPixelSize = 0;
    double yPixelSize = 0;
    std::string unit;
    std::optional<std::int32_t> zCount;
    double zStep = 0;
    /// The Z axis's own, as the file writes it.
    std::string zUnit;
    std::optional<std::int32_t> timeCount;
    double timeStep = 0;
    /// The time axis's own, as the file writes it.
    std::string timeUnit;
};

/// Nothing for a record of another size.
std::optional<DimensionHeader> DecodeDimensionHeader(ByteSpan record);

} // namespace hx::tifset
