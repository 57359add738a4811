/*
 * Builds the composite row by row, rounding each topography value to a frame number and copying
 * that frame's pixel as plain bytes.
 */
#include "HxAlignLib/extendedfocus/kernels/composite.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace hx::align::focus {

// Rounds to the nearest frame: 2.4 gives 2 and 2.5 gives 3. Values just above -1.5 still give 0,
// since -1.4 + 0.5 truncates to zero. NaN fails the range test and gives -1.
std::int32_t ChosenFrame(float topography)
{
    // Truncating toward zero after adding a half, so that -0.3 still names frame 0.
    const double rounded = std::trunc(double(topography) + 0.5);
    if (!(rounded >= 0.0 && rounded <= double(std::numeric_limits<std::int32_t>::max())))
        return -1;
    return std::int32_t(rounded);
}

namespace {

/// One row, with pixels of `kBytes` bytes, or of `bytes` when that is 0.
template <std::size_t kBytes>
void CopyChosenRow(const float* topo, int width, std::span<const std::uint8_t* const> from,
                   std::uint8_t* to, std::size_t bytes)
{
    const std::size_t size = kBytes != 0 ? kBytes : bytes;
    for (int x = 0; x < width; ++x) {
        const std::int32_t k = ChosenFrame(topo[x]);
        // The composite keeps the pixel it came with when the number names no frame.
        if (k < 0 || std::size_t(k) >= from.size())
            continue;
        const std::size_t offset = std::size_t(x) * size;
        std::memcpy(to + offset, from[std::size_t(k)] + offset, size);
    }
}

} // namespace

void CopyChosenPixels(const ConstFloatPlane& topography,
                      std::span<const Plane<const std::uint8_t>> frames,
                      const Plane<std::uint8_t>& composite)
{
    // The composite's pixel size is used for every frame, so all must share it. Sizes such as 3 or
    // 6 bytes take the general copy.
    const auto bytes = std::size_t(composite.SamplesPerPixel());
    const auto row = bytes == 1   ? CopyChosenRow<1>
                     : bytes == 2 ? CopyChosenRow<2>
                     : bytes == 4 ? CopyChosenRow<4>
                                  : CopyChosenRow<0>;
    std::vector<const std::uint8_t*> from(frames.size());
    for (int y = 0; y < topography.Height(); ++y) {
        for (std::size_t k = 0; k < frames.size(); ++k)
            from[k] = frames[k].Row(y);
        row(topography.Row(y), topography.Width(), from, composite.Row(y), bytes);
    }
}

} // namespace hx::align::focus
