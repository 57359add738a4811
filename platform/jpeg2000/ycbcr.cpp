#include "platform/jpeg2000/ycbcr.h"

#include <algorithm>

namespace hx::jpeg2000 {
namespace {

// The weights have 16 bits after the point.
constexpr int kFractionBits = 16;
constexpr int kOne = 1 << kFractionBits;
constexpr int kHalf = kOne / 2;

constexpr int kRedWeight = 2990 * kOne / 10000;
constexpr int kGreenWeight = 5870 * kOne / 10000;
constexpr int kBlueWeight = 1140 * kOne / 10000;
constexpr int kGreenPerRed = (kOne - kRedWeight) * kRedWeight / kGreenWeight;
constexpr int kGreenPerBlue = (kOne - kBlueWeight) * kBlueWeight / kGreenWeight;

std::uint8_t Add(int luminance, int difference)
{
    return std::clamp(luminance + ((kHalf + difference) >> kFractionBits), 0, 255);
}

} // namespace

std::array<std::uint8_t, 3> YCbCrToRgb(std::uint8_t y, std::uint8_t cb, std::uint8_t cr)
{
    // Twice the distance from the centre, which is a whole number.
    const int blue = 2 * cb - 255;
    const int red = 2 * cr - 255;
    return {Add(y, (kOne - kRedWeight) * red), Add(y, -kGreenPerRed * red - kGreenPerBlue * blue),
            Add(y, (kOne - kBlueWeight) * blue)};
}

} // namespace hx::jpeg2000
