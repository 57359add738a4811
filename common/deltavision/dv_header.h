#pragma once

#include "platform/base/byte_order.h"

namespace HXU {

/// The type of a DeltaVision file's samples, by the number that its header has for it.
enum class DvPixelMode {
    Byte,
    Short,
    Float,
    ComplexShort,
    ComplexFloat,
    AlternateShort,
    UnsignedShort,
    Long,
};

/// What the header says about one wavelength.
struct DvWave {
    std::int32_t nanometers = 0;
    /// The intensities, without their fractions.
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
};

/// The fixed header of a DeltaVision file.
struct DvHeader {
    static constexpr std::size_t kSize = 1024;

    hx::ByteOrder byteOrder = hx::ByteOrder::Little;
    std::int32_t width = 0;
    std::int32_t height = 0;
    /// The planes of all wavelengths and times.
    std::int32_t sections = 0;
    DvPixelMode mode = DvPixelMode::Byte;

    std::int32_t timeCount = 1;
    std::int32_t waveCount = 1;
    /// The header has room for only five of the wavelengths.
    std::vector<DvWave> waves;

    /// In micrometres.
    float pixelWidth = 0;
    float pixelHeight = 0;
    float zStep = 0;
    float zOrigin = 0;

    std::int32_t ZCount() const { return sections / (timeCount * waveCount); }
    std::int32_t SampleBytes() const;
    /// 12 for samples of two bytes whose maxima all fit, and else all the bits of a sample.
    std::int32_t BitDepth() const;
};

/// Reads a header of either byte order. Throws if it is none, or leaves no plane for each
/// wavelength and time.
DvHeader ParseDvHeader(hx::ByteSpan bytes);

} // namespace HXU
