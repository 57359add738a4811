#include "imagesets/common/wavelength_colour.h"

#include "platform/base/numeric.h"

namespace hx::imagesets {
namespace {

/// A ramp's share of full scale. Below 300 nm the blue ramp is negative, and its low byte is kept.
std::uint32_t Level(double share)
{
    return Truncate<std::int32_t>(share * 255) & 0xFF;
}

std::uint32_t Rgb(std::uint32_t red, std::uint32_t green, std::uint32_t blue)
{
    return red | green << 8 | blue << 16;
}

} // namespace

std::uint32_t WavelengthToRgb(double wavelength)
{
    const double w = wavelength;
    if (w <= 380)
        return Rgb(255, 0, Level((w - 300) / 80));
    if (w <= 440)
        return Rgb(Level((440 - w) / 60), 0, 255);
    if (w <= 490)
        return Rgb(0, Level((w - 440) / 50), 255);
    if (w <= 510)
        return Rgb(0, 255, Level((510 - w) / 20));
    if (w <= 580)
        return Rgb(Level((w - 510) / 70), 255, 0);
    if (w <= 645)
        return Rgb(255, Level((645 - w) / 65), 0);
    if (w <= 800)
        return Rgb(255, 0, Level((w - 645) / 155));
    return Rgb(255, 255, 255);
}

} // namespace hx::imagesets
