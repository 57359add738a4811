#include "imagesets/HxImageSetFileTifLib/tiff/plane_layout.h"

#include "imagesets/common/messages.h"

#include <algorithm>

namespace hx::tifset {
namespace {

/// The entries that decide whether a map is grey or of one hue.
constexpr std::size_t kExaminedEntries = 256;
constexpr int kLargestMapBits = 16;

/// Codes that slide files give JPEG 2000 beside the registered one.
constexpr std::uint16_t kOtherJpeg2000Ycbcr = 33003;
constexpr std::uint16_t kOtherJpeg2000Rgb = 33005;

std::uint32_t Component(std::uint16_t entry, int bitsPerSample)
{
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

bool IsGreyMap(const PlaneLayout& layout)
{
    const std::size_t examined = std::min(kExaminedEntries, layout.red.size());
    for (std::size_t i = 0; i < examined; ++i) {
        if (layout.red[i] != layout.green[i] || layout.red[i] != layout.blue[i])
            return false;
    }
    return true;
}

void ReadColourMap(const tiff::TiffReader& file, PlaneLayout& layout)
{
    std::uint16_t* maps[3] = {};
    if (layout.fileBitsPerSample > kLargestMapBits ||
        !TIFFGetField(file.Handle(), TIFFTAG_COLORMAP, &maps[0], &maps[1], &maps[2]))
        return;
    const std::size_t entries = std::size_t{1} << layout.fileBitsPerSample;
    layout.red.assign(maps[0], maps[0] + entries);
    layout.green.assign(maps[1], maps[1] + entries);
    layout.blue.assign(maps[2], maps[2] + entries);

    if (IsGreyMap(layout)) {
        layout.isPalette = false;
    } else if (const std::int32_t tint =
                   SingleHueTint(layout.red, layout.green, layout.blue, layout.fileBitsPerSample);
               tint > 0) {
        layout.paletteTint = tint;
        layout.isPalette = false;
    }
    if (!layout.isPalette)
        layout.red.clear(), layout.green.clear(), layout.blue.clear();
}

int DataTypeCodeOf(std::uint16_t sampleFormat, int bits)
{
    if (sampleFormat == SAMPLEFORMAT_IEEEFP)
        return bits == 64 ? 5 : 4;
    if (sampleFormat != SAMPLEFORMAT_UINT && sampleFormat != SAMPLEFORMAT_INT)
        return 1;
    return bits <= 8 ? 1 : bits <= 16 ? 2 : 3;
}

} // namespace

bool PlaneLayout::HoldsPlanesOf(const PlaneLayout& other) const
{
    return width == other.width && height == other.height &&
           outputBitsPerSample == other.outputBitsPerSample && sampleFormat == other.sampleFormat &&
           channels == other.channels;
}

void RequireColoursOfHost(const PlaneLayout& layout)
{
    const bool jpegYcbcr =
        layout.photometric == PHOTOMETRIC_YCBCR && layout.compression == COMPRESSION_JPEG;
    Require(layout.photometric <= PHOTOMETRIC_PALETTE || jpegYcbcr,
            imagesets::kSetOptionsNotSupported, "The host has no model of the file's colours.");
}

int CompressionClassOf(std::uint16_t compression, std::uint16_t predictor)
{
    switch (compression) {
    case COMPRESSION_LZW:
        return predictor < PREDICTOR_HORIZONTAL ? kCompressionLzw : kCompressionLzwDifferencing;
    case COMPRESSION_OJPEG:
    case COMPRESSION_JPEG:
        return kCompressionJpeg;
    case kOtherJpeg2000Ycbcr:
    case kOtherJpeg2000Rgb:
    case COMPRESSION_JP2000:
        return kCompressionJpeg2000;
    default:
        return kCompressionNone;
    }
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
    if (allLit && anyBelowFull)
        return kNone;
    if (!std::ranges::all_of(maps, [&](auto map) { return IsRamp(map, bitsPerSample, fullScale); }))
        return kNone;
    const auto top = [](std::span<const std::uint16_t> map) {
        return std::int32_t(map[kExaminedEntries - 1] >> 8);
    };
    return top(red) | top(green) << 8 | top(blue) << 16;
}

PlaneLayout ScanTiffDirectory(const tiff::TiffReader& file)
{
    const tiff::DirectoryInfo directory = file.Current();
    const tiff::DirectoryTags& tags = file.Tags();
    PlaneLayout layout;
    layout.width = directory.width;
    layout.height = directory.length;
    layout.photometric = directory.photometric;
    layout.compression = directory.compression;
    layout.sampleFormat = directory.sampleFormat;
    layout.samplesPerPixel = directory.samplesPerPixel;
    layout.fileBitsPerSample = directory.bitsPerSample;
    layout.outputBitsPerSample = directory.bitsPerSample == 1 ? 8 : directory.bitsPerSample;
    layout.dataTypeCode = DataTypeCodeOf(directory.sampleFormat, directory.bitsPerSample);
    layout.numberKind = layout.dataTypeCode >= 4 ? 2 : 1;

    layout.isPalette = directory.photometric == PHOTOMETRIC_PALETTE;
    if (layout.isPalette)
        ReadColourMap(file, layout);
    // The decoder gives JPEG's YCbCr as RGB.
    const bool rgb =
        directory.photometric == PHOTOMETRIC_RGB ||
        (directory.photometric == PHOTOMETRIC_YCBCR && directory.compression == COMPRESSION_JPEG);
    layout.colourModel = layout.isPalette || rgb ? 4 : 1;
    layout.channels = layout.colourModel == 4 ? 3 : 1;
    layout.planarSeparate = directory.HasSeparatePlanes();
    // Bilevel data keep their bits, and floats their sign, whatever the photometric says.
    layout.invertSamples = directory.photometric == PHOTOMETRIC_MINISWHITE &&
                           layout.numberKind == 1 && directory.bitsPerSample != 1;

    // Only a codec that predicts holds the field; others keep other state in its place.
    const bool predicts = directory.compression == COMPRESSION_LZW;
    layout.compressionClass = CompressionClassOf(
        directory.compression, predicts ? tags.Field<std::uint16_t>(TIFFTAG_PREDICTOR) : 1);
    layout.resolutionInCentimetres =
        tags.Field<std::uint16_t>(TIFFTAG_RESOLUTIONUNIT) == RESUNIT_CENTIMETER;
    layout.xResolution = tags.Field<float>(TIFFTAG_XRESOLUTION);
    layout.yResolution = tags.Field<float>(TIFFTAG_YRESOLUTION);
    return layout;
}

} // namespace hx::tifset
