#pragma once

#include "common/tiff/colour_map.h"
#include "common/tiff/tiff_file.h"

#include <cstdint>
#include <vector>

namespace hx::tifset {

/// The class of a directory's compression, as the host names them.
enum CompressionClass : int {
    kCompressionNone = 0,
    kCompressionLzw = 1,
    kCompressionLzwDifferencing = 2,
    kCompressionJpeg = 3,
    kCompressionJpeg2000 = 10,
};

/// How the pixels of one directory become the samples of a host frame: 8, 16 or 32 bits, one grey
/// channel or three interleaved RGB channels.
struct PlaneLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    /// 1 grey, 4 RGB.
    int colourModel = 1;
    int channels = 1;
    /// As the file stores them, and as the frame holds them: 8 for bilevel data, 12 in 16 bits.
    int fileBitsPerSample = 1;
    int outputBitsPerSample = 8;
    int samplesPerPixel = 1;
    /// 1 integer, 2 floating point.
    int numberKind = 1;
    /// 1 up to 8-bit integer, 2 up to 16, 3 wider, 4 32-bit and 5 64-bit floating point.
    int dataTypeCode = 1;
    std::uint16_t sampleFormat = 1;
    std::uint16_t photometric = 1;
    std::uint16_t compression = 1;
    int compressionClass = kCompressionNone;
    /// Min-is-white integers, which the frame holds the other way round.
    bool invertSamples = false;
    /// Read through the directory's colour map into RGB.
    bool isPalette = false;
    /// 0x00BBGGRR of a colour map of one hue, whose indices are read as grey; -1 without.
    std::int32_t paletteTint = -1;
    bool planarSeparate = false;
    double xResolution = 0;
    double yResolution = 0;
    bool resolutionInCentimetres = false;
    /// 2^fileBitsPerSample entries each, while `isPalette`.
    std::vector<std::uint16_t> red, green, blue;

    std::size_t BytesPerSample() const { return (outputBitsPerSample + 7) / 8; }
    /// The bits of the signed samples that are raised by half their range as they are read; 0
    /// where the samples are not signed.
    int SignedBits() const
    {
        return sampleFormat == SAMPLEFORMAT_INT && !isPalette ? fileBitsPerSample : 0;
    }
    std::size_t BytesPerPixel() const { return channels * BytesPerSample(); }
    std::size_t BytesPerRow() const { return width * BytesPerPixel(); }
    std::size_t BytesPerPlane() const { return BytesPerRow() * height; }

    /// Whether a frame of this layout can hold a plane of the other.
    bool HoldsPlanesOf(const PlaneLayout& other) const;
};

/// The layout of the selected directory. Nothing is refused here; the read refuses what it cannot
/// deliver.
PlaneLayout ScanTiffDirectory(const tiff::TiffReader& file);

/// 52019 for colours that the host has no model of: any Photometric above the palette's but JPEG's
/// YCbCr, which is decoded as RGB.
void RequireColoursOfHost(const PlaneLayout& layout);

int CompressionClassOf(std::uint16_t compression, std::uint16_t predictor);

using tiff::SingleHueTint;

} // namespace hx::tifset
