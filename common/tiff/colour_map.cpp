/*
 * Copies a palette out of libtiff and classifies it by its first 256 entries. ReadColourMap gives
 * an empty map on failure, which HoldsColours tests first. It then rules out grey by comparing the
 * three components, and a single hue by having IsRamp check how each component rises.
 */
#include "common/tiff/colour_map.h"

#include <algorithm>

namespace hx::tiff {
namespace {

/// The entries that decide whether a map is grey or of one hue.
constexpr std::size_t kExaminedEntries = 256;
constexpr int kLargestMapBits = 16;

std::uint32_t Component(std::uint16_t entry, int bitsPerSample)
{
    // Up to 8 bits only the high byte counts, so 0x8000 and 0x80FF are both 128.
    return bitsPerSample <= 8 ? entry >> 8 : entry;
}

/// A component that ends at full scale rises as its index; one that ends below never falls; and
/// one that ends at 0 stays there.
bool IsRamp(std::span<const std::uint16_t> entries, int bitsPerSample, std::uint32_t fullScale)
{
    const std::uint32_t last = Component(entries[kExaminedEntries - 1], bitsPerSample);
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < kExaminedEntries; ++i) {
        const std::uint32_t value = Component(entries[i], bitsPerSample);
        // Entries of wider maps are matched on their low byte: with 16 bits, entry 128 as 0x8080
        // gives 0x80, which is 128.
        const std::uint32_t comparedByte = bitsPerSample <= 8 ? value : value & 0xFF;
        if (last == 0 && value != 0)
            return false;
        if (last == fullScale && comparedByte != i)
            return false;
        if (last != fullScale && value < previous)
            return false;
        previous = value;
    }
    return true;
}

} // namespace

ColourMap ReadColourMap(const TiffReader& file, int bitsPerSample)
{
    std::uint16_t* maps[3] = {};
    if (bitsPerSample < 1 || bitsPerSample > kLargestMapBits ||
        !TIFFGetField(file.Handle(), TIFFTAG_COLORMAP, &maps[0], &maps[1], &maps[2]))
        return {};
    const std::size_t entries = std::size_t{1} << bitsPerSample;
    // The arrays belong to libtiff, so the map copies them and stays valid when another directory
    // is selected.
    return {.red = {maps[0], maps[0] + entries},
            .green = {maps[1], maps[1] + entries},
            .blue = {maps[2], maps[2] + entries}};
}

bool IsGreyMap(const ColourMap& map)
{
    const std::size_t examined = std::min(kExaminedEntries, map.red.size());
    for (std::size_t i = 0; i < examined; ++i) {
        if (map.red[i] != map.green[i] || map.red[i] != map.blue[i])
            return false;
    }
    return true;
}

std::int32_t SingleHueTint(std::span<const std::uint16_t> red, std::span<const std::uint16_t> green,
                           std::span<const std::uint16_t> blue, int bitsPerSample)
{
    constexpr std::int32_t kNone = -1;
    if (bitsPerSample < 8 || red.size() < kExaminedEntries || green.size() < kExaminedEntries ||
        blue.size() < kExaminedEntries || red[0] != 0 || green[0] != 0 || blue[0] != 0)
        return kNone;
    const std::uint32_t fullScale = bitsPerSample <= 8 ? 255 : (1u << bitsPerSample) - 1;
    const std::span<const std::uint16_t> maps[] = {red, green, blue};
    const auto last = [&](std::span<const std::uint16_t> map) {
        return Component(map[kExaminedEntries - 1], bitsPerSample);
    };
    const bool allLit = std::ranges::all_of(maps, [&](auto map) { return last(map) != 0; });
    const bool anyBelowFull =
        std::ranges::any_of(maps, [&](auto map) { return last(map) != fullScale; });
    // A hue leaves at least one component dark at the end; with all three lit, only a ramp to full
    // white passes.
    if (allLit && anyBelowFull)
        return kNone;
    if (!std::ranges::all_of(maps, [&](auto map) { return IsRamp(map, bitsPerSample, fullScale); }))
        return kNone;
    const auto top = [](std::span<const std::uint16_t> map) {
        return std::int32_t(map[kExaminedEntries - 1] >> 8);
    };
    // At 8 bits, last entries of 0xFFFF, 0x8000 and 0 give 255 | 128 << 8, which is 0x0080FF.
    return top(red) | top(green) << 8 | top(blue) << 16;
}

bool HoldsColours(const ColourMap& map, int bitsPerSample)
{
    // SingleHueTint gives -1 where there is no such ramp, and 0 names no hue either, so only a
    // positive tint denies the map its colours.
    return !map.Empty() && !IsGreyMap(map) &&
           SingleHueTint(map.red, map.green, map.blue, bitsPerSample) <= 0;
}

} // namespace hx::tiff
