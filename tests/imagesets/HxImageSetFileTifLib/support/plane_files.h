#pragma once

// TIFF files of one layout each, written with libtiff from a pattern of samples.

#include <tiffio.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace hx::test {

enum class ColourMap { None, Colours, Grey, OneHue };

/// A tag that libtiff does not know, with its values as they are stored.
struct PrivateTag {
    std::uint32_t number;
    TIFFDataType type;
    std::vector<std::uint8_t> data;
};

template <class Number>
PrivateTag NumberTag(std::uint32_t number, TIFFDataType type, const std::vector<Number>& values)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(values.data());
    return {number, type, {bytes, bytes + values.size() * sizeof(Number)}};
}

/// With its NUL.
PrivateTag TextTag(std::uint32_t number, std::string_view text);

struct PlaneFile {
    int width = 37;
    int height = 29;
    int bits = 8;
    int samples = 1;
    int format = SAMPLEFORMAT_UINT;
    int photometric = PHOTOMETRIC_MINISBLACK;
    bool planar = false;
    bool tiled = false;
    int rowsPerStrip = 4;
    int compression = COMPRESSION_NONE;
    ColourMap map = ColourMap::None;
    int subfileType = 0;
    /// Added to the directory's number, so that files of one page differ.
    int patternOffset = 0;
    std::vector<PrivateTag> tags = {};
    /// Pixels per unit; none when 0.
    float xResolution = 0;
    float yResolution = 0;
    int resolutionUnit = RESUNIT_INCH;
    std::string dateTime = {};
    /// Without ImageDescription when empty.
    std::string description = {};
};

/// The samples that a page of up to 32-bit integers holds as directory `directory` of its file,
/// row after row, in the machine's byte order.
std::vector<std::uint8_t> StoredSamples(const PlaneFile& page, int directory);

/// Writes the pages as the directories of one file. `mode` is libtiff's: "wb" is big-endian and
/// "w8" BigTIFF. Each directory has a pattern of its own.
void WritePlaneFile(const std::filesystem::path& path, const std::vector<PlaneFile>& pages,
                    const char* mode = "w");

/// A tiled RGB page of 40 x 24 in JPEG, stored as YCbCr subsampled 2 x 2 and decoded as RGB.
void WriteSubsampledJpegFile(const std::filesystem::path& path);

} // namespace hx::test
