/*
 * Converts single colours between packed bytes, RGB, HSL and HSI. Both hue models share HueOf() on
 * the way in and PureColor() with Mix() on the way back; they differ in how they measure
 * brightness and saturation.
 */
#include "host/images/pixels/color.h"

#include "platform/base/numeric.h"

#include <algorithm>
#include <cmath>

namespace hx::host {
namespace {

/// Hue is measured on the hexagon of the three primary and three secondary colours.
constexpr double kSectors = 6;

/// From 0 up to 1; grey has the hue 0.
double HueOf(const Color& rgb, double greatest, double chroma)
{
    // Grey has no direction on the hexagon, and the divisions below need a chroma other than 0.
    if (chroma == 0)
        return 0;
    const auto [red, green, blue] = rgb;
    // Exact comparison works because the greatest value is a copy of one of the channels. Red lies
    // at both ends of the circle: (1, 0, 0.5) gives -0.5, which 6 more sectors turn into 5.5, a
    // hue of about 0.917.
    if (greatest == red)
        return ((green - blue) / chroma + (green < blue ? kSectors : 0)) / kSectors;
    if (greatest == green)
        return ((blue - red) / chroma + 2) / kSectors;
    return ((red - green) / chroma + 4) / kSectors;
}

/// The colour of a hue whose greatest channel is 1 and whose least is 0.
Color PureColor(double hue)
{
    // Whole turns drop out, so hue 1 equals hue 0. A hue of 0.25 is sector 1.5 and gives (0.5, 1,
    // 0).
    const double sector = (hue - std::floor(hue)) * kSectors;
    return {std::clamp(std::abs(sector - 3) - 1, 0.0, 1.0),
            std::clamp(2 - std::abs(sector - 2), 0.0, 1.0),
            std::clamp(2 - std::abs(sector - 4), 0.0, 1.0)};
}

Color Mix(const Color& pure, double chroma, double least)
{
    return {pure[0] * chroma + least, pure[1] * chroma + least, pure[2] * chroma + least};
}

/// The most chroma that a colour of this lightness can have.
double ChromaLimit(double lightness, double fullScale)
{
    // On a scale of 255 this is 255 at lightness 127.5, 128 at 64, and 0 for black and white.
    return fullScale - std::abs(2 * lightness - fullScale);
}

} // namespace

Color Unpack(COLORREF color)
{
    return {double(color & 0xFF), double(color >> 8 & 0xFF), double(color >> 16 & 0xFF)};
}

COLORREF Pack(const Color& rgb)
{
    const auto level = [&](int channel) { return COLORREF{Saturate<BYTE>(rgb[channel] + 0.5)}; };
    return level(0) | level(1) << 8 | level(2) << 16;
}

COLORREF Blend(COLORREF from, COLORREF to, double fraction)
{
    const Color first = Unpack(from);
    const Color last = Unpack(to);
    const auto level = [&](int c) { return std::lerp(first[c], last[c], fraction); };
    return Pack({level(0), level(1), level(2)});
}

Color RgbToHsl(const Color& rgb, double fullScale)
{
    const auto [least, greatest] = std::ranges::minmax(rgb);
    const double chroma = greatest - least;
    const double lightness = (greatest + least) / 2;
    const double limit = ChromaLimit(lightness, fullScale);
    // Black and white leave no room for chroma; the test avoids dividing by 0.
    const double saturation = limit > 0 ? chroma / limit : 0;
    return {HueOf(rgb, greatest, chroma) * fullScale, saturation * fullScale, lightness};
}

Color HslToRgb(const Color& hsl, double fullScale)
{
    const auto [hue, saturation, lightness] = hsl;
    const double chroma = saturation / fullScale * ChromaLimit(lightness, fullScale);
    // Lightness is midway between the least and the greatest channel, so the least lies half the
    // chroma below it.
    return Mix(PureColor(hue / fullScale), chroma, lightness - chroma / 2);
}

Color RgbToHsi(const Color& rgb, double fullScale)
{
    const auto [least, greatest] = std::ranges::minmax(rgb);
    const double intensity = (rgb[0] + rgb[1] + rgb[2]) / 3;
    const double saturation = intensity > 0 ? 1 - least / intensity : 0;
    return {HueOf(rgb, greatest, greatest - least) * fullScale, saturation * fullScale, intensity};
}

Color HsiToRgb(const Color& hsi, double fullScale)
{
    const auto [hue, saturation, intensity] = hsi;
    const Color pure = PureColor(hue / fullScale);
    // Solves the equation of RgbToHsi() for the least channel.
    const double least = intensity * (1 - saturation / fullScale);
    // The channels must add up to three times the intensity. With pure (1, 0.5, 0), intensity 100
    // and half saturation, the least is 50 and the chroma 3 * 50 / 1.5 = 100, which gives (150,
    // 100, 50). The divisor lies between 1 and 2. Results can exceed the full scale.
    return Mix(pure, 3 * (intensity - least) / (pure[0] + pure[1] + pure[2]), least);
}

} // namespace hx::host
