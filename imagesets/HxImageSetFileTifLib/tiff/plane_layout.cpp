/*
 * Turns the header fields of a TIFF directory into the one description of its pixels that the
 * reader and the metadata code share. ScanTiffDirectory copies the raw fields, lets the colour map
 * decide whether a palette image is really grey, and derives colour model, channels and sample
 * handling from the outcome. It refuses nothing itself; RequireColoursOfHost is a separate check
 * for callers about to read pixels.
 */
#include "imagesets/HxImageSetFileTifLib/tiff/plane_layout.h"

#include "common/tiff/colour_map.h"
#include "imagesets/common/messages.h"

#include <algorithm>

namespace hx::tifset {
namespace {

/// Codes that slide files give JPEG 2000 beside the registered one.
constexpr std::uint16_t kOtherJpeg2000Ycbcr = 33003;
constexpr std::uint16_t kOtherJpeg2000Rgb = 33005;

// Decides how a palette image is read. A grey map, or a map of one hue, clears `isPalette`, so the
// indices are read as grey samples; the single hue is kept as a tint. Any other map is moved into
// the layout. An empty map leaves `isPalette` set and the tables empty, which RequireReadable
// later refuses.
void ReadColourMap(const tiff::TiffReader& file, PlaneLayout& layout)
{
    tiff::ColourMap map = tiff::ReadColourMap(file, layout.fileBitsPerSample);
    if (map.Empty())
        return;
    if (tiff::IsGreyMap(map)) {
        layout.isPalette = false;
    } else if (const std::int32_t tint =
                   tiff::SingleHueTint(map.red, map.green, map.blue, layout.fileBitsPerSample);
               tint > 0) {
        layout.paletteTint = tint;
        layout.isPalette = false;
    }
    if (layout.isPalette) {
        layout.red = std::move(map.red);
        layout.green = std::move(map.green);
        layout.blue = std::move(map.blue);
    }
}

// The width decides among integers, so 12 bits give 2 and 32 bits give 3. Sample formats other
// than integer and floating point give 1 whatever their width.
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
    // The compression, the photometric and the palette may differ, because only the shape of the
    // decoded samples matters to the frame that receives them.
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
        // Any predictor from horizontal upwards counts as differencing; no prediction, 1, gives
        // plain LZW.
        return predictor < PREDICTOR_HORIZONTAL ? kCompressionLzw : kCompressionLzwDifferencing;
    case COMPRESSION_OJPEG:
    case COMPRESSION_JPEG:
        return kCompressionJpeg;
    case kOtherJpeg2000Ycbcr:
    case kOtherJpeg2000Rgb:
    case COMPRESSION_JP2000:
        return kCompressionJpeg2000;
    default:
        // Every other scheme, compressed or not, is reported as this class, so it does not prove
        // that the data are uncompressed.
        return kCompressionNone;
    }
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
    // Bilevel samples widen to a byte each. Twelve bits stay 12 here, and BytesPerSample rounds
    // them up: (12 + 7) / 8 = 2.
    layout.outputBitsPerSample = directory.bitsPerSample == 1 ? 8 : directory.bitsPerSample;
    layout.dataTypeCode = DataTypeCodeOf(directory.sampleFormat, directory.bitsPerSample);
    layout.numberKind = layout.dataTypeCode >= 4 ? 2 : 1;

    layout.isPalette = directory.photometric == PHOTOMETRIC_PALETTE;
    // This must come before the colour model is derived, since it may clear `isPalette`: a grey
    // map then yields model 1 with one channel instead of 4 with three.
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
    // Without a predictor field the value passed is 1, which means no prediction.
    layout.compressionClass = CompressionClassOf(
        directory.compression, predicts ? tags.Field<std::uint16_t>(TIFFTAG_PREDICTOR) : 1);
    layout.resolutionInCentimetres =
        tags.Field<std::uint16_t>(TIFFTAG_RESOLUTIONUNIT) == RESUNIT_CENTIMETER;
    layout.xResolution = tags.Field<float>(TIFFTAG_XRESOLUTION);
    layout.yResolution = tags.Field<float>(TIFFTAG_YRESOLUTION);
    return layout;
}

} // namespace hx::tifset
