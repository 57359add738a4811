/*
 * Turns the raw values of a TIFF directory into a host compression class and a sample layout.
 * LayoutOf uses CompressionClass to judge YCbCr data and UnsignedBits to round odd widths.
 * IsReadable is a separate question that LayoutOf does not ask, so having a layout does not mean
 * that the compression can be read.
 */
#include "HxVLIFilesLib/pyramid/sample_layout.h"

#include <tiff.h>

namespace hx::vli {
namespace {

// JPEG 2000 in the schemes of slide scanners and in the one that holds whole JP2 files.
constexpr std::uint16_t kJpeg2000YCbCr = 33003;
constexpr std::uint16_t kJpeg2000Rgb = 33005;
constexpr std::uint16_t kJpeg2000File = 34712;

constexpr std::uint16_t kOtherCompressions[] = {
    8,     32766, 32771, 32809, 32895, 32896, 32897, 32898,
    32908, 32909, 32946, 32947, 34661, 34676, 34677,
};

std::optional<LONG> UnsignedBits(std::uint16_t bits)
{
    switch (bits) {
    case 8:
    case 12:
    case 16:
    case 32:
        return bits;
    case 10:
        return 12;
    case 14:
        return 16;
    default:
        return std::nullopt;
    }
}

} // namespace

LONG CompressionClass(std::uint16_t compression, std::uint16_t predictor)
{
    switch (compression) {
    case COMPRESSION_NONE:
        return hxscNone;
    case COMPRESSION_LZW:
        // The predictor matters for LZW alone, which is why LayoutOf can pass 0: it compares the
        // result with the two JPEG classes.
        return predictor == PREDICTOR_HORIZONTAL ? hxscLZWDiff : hxscLZW;
    case COMPRESSION_OJPEG:
    case COMPRESSION_JPEG:
        return hxscJPEG;
    case COMPRESSION_PACKBITS:
        return hxscRLE;
    case kJpeg2000YCbCr:
    case kJpeg2000Rgb:
    case kJpeg2000File:
        return hxscJPEG2000;
    }
    // Listed schemes have a class but are not read; a scheme that is not listed either becomes
    // kUnknownCompression. IsReadable refuses both.
    return std::ranges::find(kOtherCompressions, compression) != std::end(kOtherCompressions)
               ? hxscOTHER
               : kUnknownCompression;
}

bool IsReadable(LONG compressionClass)
{
    return compressionClass != hxscOTHER && compressionClass != kUnknownCompression;
}

std::optional<SampleLayout> LayoutOf(const tiff::DirectoryInfo& directory)
{
    const std::uint16_t samples = directory.samplesPerPixel;
    const std::uint16_t bits = directory.bitsPerSample;
    if (samples != 1 && samples != 3)
        return std::nullopt;
    // Only the JPEG codecs turn YCbCr into RGB.
    const LONG compression = CompressionClass(directory.compression, 0);
    if (directory.photometric == PHOTOMETRIC_YCBCR && compression != hxscJPEG &&
        compression != hxscJPEG2000)
        return std::nullopt;

    // `kind` stays 1 unless the floating point case changes it. `storedBits` keeps the file's
    // width: a 10-bit sample is told to the host as 12 bits, yet IsPacked still sees 10 and
    // SampleBytes gives 2.
    SampleLayout layout{.storedBits = bits, .samples = samples};
    switch (directory.sampleFormat) {
    case SAMPLEFORMAT_UINT:
        if (const std::optional<LONG> normalised = UnsignedBits(bits)) {
            layout.bits = *normalised;
            return layout;
        }
        return std::nullopt;
    case SAMPLEFORMAT_INT:
        // Signed widths are not rounded, so 12 bits is refused here although the unsigned case
        // takes it.
        layout.bits = bits;
        layout.isSigned = true;
        return bits == 8 || bits == 16 || bits == 32 ? std::optional(layout) : std::nullopt;
    case SAMPLEFORMAT_IEEEFP:
        layout.kind = 2;
        layout.bits = bits;
        return bits == 32 || bits == 64 ? std::optional(layout) : std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace hx::vli
