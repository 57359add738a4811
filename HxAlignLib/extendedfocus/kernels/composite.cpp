#include "HxAlignLib/extendedfocus/kernels/composite.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace hx::align::focus {

std::int32_t ChosenFrame(float topography)
{
    // Truncating toward zero after adding a half, so that -0.3 still names frame 0.
    const double rounded = std::trunc(double(topography) + 0.5);
    if (!(rounded >= 0.0 && rounded <= double(std::numeric_limits<std::int32_t>::max())))
        return -1;
    return std::int32_t(rounded);
}

void CopyChosenPixels(const ConstFloatPlane& topography, const Plane<const std::uint8_t>& frame,
                      std::int32_t k, const Plane<std::uint8_t>& composite)
{
    const auto bytes = std::size_t(composite.SamplesPerPixel());
    for (int y = 0; y < topography.Height(); ++y) {
        const float* topo = topography.Row(y);
        const std::uint8_t* from = frame.Row(y);
        std::uint8_t* to = composite.Row(y);
        for (int x = 0; x < topography.Width(); ++x)
            if (ChosenFrame(topo[x]) == k)
                std::memcpy(to + std::size_t(x) * bytes, from + std::size_t(x) * bytes, bytes);
    }
}

} // namespace hx::align::focus
