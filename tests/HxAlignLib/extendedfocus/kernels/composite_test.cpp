#include "HxAlignLib/extendedfocus/kernels/composite.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace hx::align::focus {
namespace {

TEST(ChosenFrame, RoundsHalvesUpAndNamesNoFrameForWhatIsNotANumber)
{
    const struct {
        float topography;
        std::int32_t frame;
    } kCases[] = {
        {2.5f, 3},
        {2.49f, 2},
        {0.0f, 0},
        {-0.3f, 0},
        {-0.7f, 0},
        {-1.6f, -1},
        {6.0f, 6},
        {1e10f, -1},
        {std::numeric_limits<float>::quiet_NaN(), -1},
        {std::numeric_limits<float>::infinity(), -1},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(ChosenFrame(c.topography), c.frame) << c.topography;
}

TEST(CopyChosenPixels, TakesEachPixelFromItsFrameInTheFramesBytes)
{
    // Three frames of 3 x 2 pixels of 3 bytes (colour), in rows with padding: frame k holds
    // the bytes 10k + pixel, k, k + 100 at each pixel.
    constexpr int w = 3;
    constexpr int h = 2;
    constexpr int bpp = 3;
    constexpr int stride = w * bpp + 2;
    std::vector<std::vector<std::uint8_t>> frames(3, std::vector<std::uint8_t>(stride * h, 0));
    for (int k = 0; k < 3; ++k)
        for (int p = 0; p < w * h; ++p) {
            auto* px = frames[std::size_t(k)].data() + (p / w) * stride + (p % w) * bpp;
            px[0] = std::uint8_t(10 * k + p);
            px[1] = std::uint8_t(k);
            px[2] = std::uint8_t(k + 100);
        }
    // The composite starts as frame 0; a value that names no frame keeps it.
    std::vector<std::uint8_t> composite = frames[0];
    FloatImage topo(w, h);
    topo.Samples() = {2.5f, 1.49f, 0.5f, 7.0f, 1.5f, -4.0f};
    const auto out = Plane<std::uint8_t>::Block(composite.data(), w, h, stride, bpp);
    std::vector<Plane<const std::uint8_t>> planes;
    for (const auto& frame : frames)
        planes.push_back(Plane<const std::uint8_t>::Block(frame.data(), w, h, stride, bpp));
    CopyChosenPixels(std::as_const(topo).View(), planes, out);
    const std::int32_t expected[] = {0, 1, 1, 0, 2, 0}; // frame 3 of 2.5 does not exist
    for (int p = 0; p < w * h; ++p) {
        const auto* px = composite.data() + (p / w) * stride + (p % w) * bpp;
        const int k = expected[p];
        EXPECT_EQ(px[0], 10 * k + p) << p;
        EXPECT_EQ(px[1], k) << p;
        EXPECT_EQ(px[2], k + 100) << p;
    }
    // The padding between rows stays untouched.
    EXPECT_EQ(composite[w * bpp], 0);
    EXPECT_EQ(composite[w * bpp + 1], 0);
}

} // namespace
} // namespace hx::align::focus
