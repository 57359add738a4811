#pragma once

#include <cstddef>
#include <cstdint>

namespace hx::jpeg2000 {

/// What the components of a code stream mean.
enum class ColorSpace { Grey, Rgb, YCbCr };

/// Rows of grey or RGB with unsigned samples: bytes up to 8 bits, and native words above.
struct ImageFormat {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t channels = 0;
    std::int32_t bits = 0;
    /// The samples were signed, and are raised by half the range of their bits.
    bool isSigned = false;

    std::size_t SampleBytes() const { return bits > 8 ? 2 : 1; }
    std::size_t RowBytes() const { return SampleBytes() * channels * width; }
};

} // namespace hx::jpeg2000
