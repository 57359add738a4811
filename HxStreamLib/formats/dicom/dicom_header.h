#pragma once

#include <cstdint>
#include <filesystem>

namespace hx::stream {

/// What the top level of a DICOM data set says about its pixels.
struct DicomHeader {
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::int32_t samplesPerPixel = 1;
    std::int32_t frames = 1;
    /// 8 or 16.
    std::int32_t bitsAllocated = 0;
    /// 0 if the file does not say.
    std::int32_t bitsStored = 0;
    /// The stored bits of each sample are a two's-complement number.
    bool isSigned = false;
    bool isMonochrome = false;
    /// Each frame is a red, a green and a blue plane.
    bool isPlanar = false;

    std::int64_t pixelOffset = 0;
    /// The length of the pixel data, as far as the file has it.
    std::int64_t pixelBytes = 0;
};

/// Scans a file, with or without a preamble, up to its pixels. Throws unless they are uncompressed,
/// little-endian, and of one or three samples of 8 or 16 bits.
DicomHeader ReadDicomHeader(const std::filesystem::path& path);

} // namespace hx::stream
