#pragma once

#include "platform/base/byte_order.h"

#include <array>
#include <string>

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

    /// Writers that do not measure the intensities leave both at 0.
    bool HasRange() const { return minimum <= maximum && (minimum != 0 || maximum != 0); }
};

/// The fixed header of a DeltaVision file.
struct DvHeader {
    static constexpr std::size_t kSize = 1024;
    static constexpr std::size_t kTitleCount = 10;
    static constexpr std::size_t kTitleWidth = 80;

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

    /// The bytes between the fixed header and the first plane.
    std::uint32_t extendedHeaderSize = 0;
    std::int16_t integersPerSection = 0;
    std::int16_t floatsPerSection = 0;
    /// The code of the order of the sections in the file (see DvSectionOrder).
    std::int32_t imageSequence = 0;
    /// Windows-1252, each up to its first NUL.
    std::array<std::string, kTitleCount> titles;

    std::int32_t ZCount() const { return sections / (timeCount * waveCount); }
    std::int32_t SampleBytes() const;
    /// Of 16-bit two's-complement samples, which are raised by half their range as they are read.
    bool IsSigned() const
    {
        return mode == DvPixelMode::Short || mode == DvPixelMode::AlternateShort;
    }
    /// 12 for unsigned samples of two bytes whose header gives each wavelength a range that
    /// fits, and else all the bits of a sample.
    std::int32_t BitDepth() const;

    std::uint64_t FirstPlaneOffset() const { return kSize + std::uint64_t{extendedHeaderSize}; }
    /// Rows have no padding. Checked, as the sizes come from the file.
    std::uint64_t RowBytes() const;
    std::uint64_t PlaneBytes() const;
    /// Of section `section`, counted from 0.
    std::uint64_t PlaneOffset(std::int32_t section) const;
};

/// Reads a header of either byte order. Throws if it is none, or leaves no plane for each
/// wavelength and time.
DvHeader ParseDvHeader(hx::ByteSpan bytes);

/// The titles that are not empty, without the blanks at either end, one to a line (CR LF).
std::u16string JoinDvTitles(const DvHeader& header);

} // namespace HXU
