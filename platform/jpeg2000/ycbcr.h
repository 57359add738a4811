#pragma once

#include <array>
#include <cstdint>

namespace hx::jpeg2000 {

/// Red, green and blue of a pixel of 8 bits, whose chroma is centred on 127.5.
std::array<std::uint8_t, 3> YCbCrToRgb(std::uint8_t y, std::uint8_t cb, std::uint8_t cr);

} // namespace hx::jpeg2000
