#pragma once

// Pyramids written with libtiff whose every sample follows from its place, so that a region of any
// level can be checked without another reader.

#include <tiffio.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace hx::vli::test {

struct PyramidSpec {
    /// Full resolution first; each level is a directory in this order.
    std::vector<std::uint32_t> widths{600, 300, 150};
    std::vector<std::uint32_t> heights{400, 200, 100};
    std::uint16_t samples = 3;
    std::uint16_t bits = 8;
    std::uint16_t sampleFormat = 1;
    std::uint16_t compression = 1;
    std::uint16_t planar = 1;
    /// Strips when 0.
    std::uint32_t tile = 64;
    std::uint32_t rowsPerStrip = 7;
    bool bigTiff = false;
    std::string description;
    /// Of every directory, when not empty.
    std::string software;
    /// An XMP packet of the first directory, when not empty.
    std::string xmp;
    /// JPEG 2000 tiles are written as they come from the encoder, under this scheme.
    std::uint16_t jpeg2000Scheme = 0;
    /// Under 34712, whole JP2 files of the indices of sample 0 with a palette of this many columns
    /// (1 or 3), whose first column inverts them.
    int paletteColumns = 0;
    /// The further columns give v and v / 2 for the index v, not the first column again.
    bool colourPalette = false;
    /// Code streams of three components that keep them as they are, as YCbCr is stored.
    bool withoutComponentTransform = false;
    /// Marks every level but the first as a reduced image.
    bool reducedSubfiles = false;
    /// Tiles of the full resolution that are left out, with no bytes, as some scanners leave out
    /// the empty tiles of the background.
    std::vector<std::uint32_t> sparseTiles;
};

/// The sample of a level at a place: whole numbers that use the full width of the samples.
std::uint32_t SampleAt(const PyramidSpec& spec, std::size_t level, std::uint32_t x, std::uint32_t y,
                       std::uint16_t sample);

/// The colour of an index in the palette that the pyramid asks for.
std::array<std::uint8_t, 3> PaletteColour(const PyramidSpec& spec, std::uint32_t index);

void WritePyramid(const std::filesystem::path& path, const PyramidSpec& spec);

/// Describes the directory being written as `width` x `height` pixels of three interleaved samples
/// of 8 bits, as most slides store them.
void DescribeRgb8(TIFF* tiff, std::uint32_t width, std::uint32_t height);

/// Ends the scan data of a JPEG tile or strip of the first directory halfway, as a file cut short
/// in the middle of it would: its decoder meets the end of the image there.
void CutJpegScanShort(const std::filesystem::path& path, std::uint32_t strile);

/// Sets a tag of one value, a short or a long, in a directory of a classic little-endian file.
void SetTagValue(const std::filesystem::path& path, std::size_t directory, std::uint16_t tag,
                 std::uint32_t value);

/// Makes a tile of a directory of a classic little-endian file claim `bytes`: the directory's
/// claims become longs at the end of the file, whatever libtiff wrote them as.
void ClaimTileBytes(const std::filesystem::path& path, std::size_t directory, std::size_t tile,
                    std::uint32_t bytes);

/// Gives a directory of a classic little-endian file a second entry of `tag`, a long of `value`,
/// right after the first.
void RepeatTag(const std::filesystem::path& path, std::size_t directory, std::uint16_t tag,
               std::uint32_t value);

} // namespace hx::vli::test
