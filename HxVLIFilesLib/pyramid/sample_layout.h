#pragma once

#include "common/tiff/directory_index.h"
#include "interfaces/HxStreamLib/stream_types.types.h"

#include <optional>

namespace hx::vli {

/// The class of a compression that no table names; such files are not read.
constexpr LONG kUnknownCompression = 6;

/// The hxscCompression class of a TIFF compression scheme.
LONG CompressionClass(std::uint16_t compression, std::uint16_t predictor);

/// Whether the pixels of a compression class are read.
bool IsReadable(LONG compressionClass);

/// How the pixels of a pyramid reach a region: one or three samples of whole bytes or words.
struct SampleLayout {
    /// 1 whole numbers, 2 floating point.
    LONG kind = 1;
    /// As the host is told: packed widths round up to 12 or 16.
    LONG bits = 8;
    /// As the file stores them.
    std::uint16_t storedBits = 8;
    std::uint16_t samples = 1;
    /// Signed integers, which reach a region raised by half their range.
    bool isSigned = false;

    /// 4 for three samples, else 1.
    LONG ChannelLayout() const { return samples == 3 ? 4 : 1; }
    /// Packed fields become 16-bit words.
    std::size_t SampleBytes() const
    {
        return storedBits <= 8 ? 1 : storedBits <= 16 ? 2 : storedBits / 8;
    }
    std::size_t PixelBytes() const { return SampleBytes() * samples; }
    /// Whether a sample shares its bytes with others in the file.
    bool IsPacked() const { return storedBits % 8 != 0; }

    bool operator==(const SampleLayout&) const = default;
};

/// Nothing for a layout that is not read: samples other than 1 or 3, widths that no image has, and
/// YCbCr that no codec turns into RGB.
std::optional<SampleLayout> LayoutOf(const tiff::DirectoryInfo& directory);

} // namespace hx::vli
