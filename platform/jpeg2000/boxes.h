#pragma once

// The boxes that make a JP2 file of a code stream. OpenJPEG tells neither the colour space nor the
// palette before it has decoded the pixels, and cannot write a resolution, so they are ours.

#include "platform/files/file.h"
#include "platform/jpeg2000/image_format.h"

#include <array>

namespace hx::jpeg2000 {

/// Red, green and blue for each of 256 indices.
using Palette = std::array<std::array<std::uint8_t, 3>, 256>;

struct Jp2Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ColorSpace colorSpace{};
    std::optional<Palette> palette;
    std::uint64_t codeStreamOffset = 0;
    std::uint64_t codeStreamSize = 0;
};

/// Throws for any other file, and for a colour space or a palette that is not decoded.
Jp2Header ReadJp2Header(const File& file);

struct Resolution {
    std::int32_t dotsPerInchX = 0;
    std::int32_t dotsPerInchY = 0;
};

/// All that precedes a code stream of this size. Its length does not depend on the size.
Bytes FormatJp2Header(const ImageFormat& format, Resolution resolution,
                      std::uint64_t codeStreamSize);

} // namespace hx::jpeg2000
