#pragma once

// The colour map of a palette directory, and whether its colours are in truth grey or one hue, in
// which case its indices are the samples.

#include "common/tiff/tiff_file.h"

#include <cstdint>
#include <span>
#include <vector>

namespace hx::tiff {

struct ColourMap {
    /// 2^bits entries each, of 16 bits.
    std::vector<std::uint16_t> red, green, blue;

    bool Empty() const { return red.empty(); }
};

/// The map of the selected directory; empty without one, or for indices of more than 16 bits.
ColourMap ReadColourMap(const TiffReader& file, int bitsPerSample);

/// Whether the first 256 entries, or all of a smaller map, are grey.
bool IsGreyMap(const ColourMap& map);

/// The colour 0x00BBGGRR of a map that runs from black to one hue; -1 for any other map. Maps of
/// up to 8-bit data are compared on the high bytes of their entries.
std::int32_t SingleHueTint(std::span<const std::uint16_t> red, std::span<const std::uint16_t> green,
                           std::span<const std::uint16_t> blue, int bitsPerSample);

/// Whether the indices of the map stand for colours of their own rather than for levels of grey or
/// of one hue.
bool HoldsColours(const ColourMap& map, int bitsPerSample);

} // namespace hx::tiff
