#pragma once

// DM tag-stream files made in the test: images of any type and shape, with their calibrations
// and display limits, in either byte order.

#include "platform/base/byte_order.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace hx::test {

struct DmTestAxis {
    double origin = 0;
    double scale = 1;
    std::u16string units;
};

struct DmTestImage {
    std::vector<std::uint32_t> dimensions;
    std::int32_t dataType = 10;
    /// The stored values, little-endian; the file holds them in its own order.
    Bytes data;
    /// Without a Data entry at all when false.
    bool stored = true;
    /// A calibration of every dimension, or none.
    std::vector<DmTestAxis> axes;
    std::optional<double> displayLow;
    std::optional<double> displayHigh;
};

struct DmTestFile {
    std::vector<DmTestImage> images;
    /// Entries of the image list that are thumbnails, after the images.
    std::uint32_t thumbnails = 0;
    std::uint32_t version = 4;
    /// 1 little-endian, 0 big-endian.
    std::uint32_t byteOrder = 1;
};

/// Samples 0, 1, 2 ... of `bytesPerSample` bytes each, little-endian, wrapping at the sample's
/// range.
Bytes CountingBytes(std::size_t samples, std::size_t bytesPerSample);

Bytes DmFileBytes(const DmTestFile& file);

/// A DM2.5 file of big-endian records: for each size, an image record of unsigned 16-bit values
/// 1000, 1001 ... The first image is calibrated in nanometres, 0.75 a pixel, and displayed from
/// 100 to 900.
Bytes Dm25FileBytes(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& sizes);

} // namespace hx::test
