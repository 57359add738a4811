#pragma once

// Colour models. Nothing here rounds or clamps.

#include "platform/base/types.h"

#include <array>

namespace hx::host {

/// Three channels of one pixel: red, green and blue unless a function says otherwise.
using Color = std::array<double, 3>;

inline constexpr double kWhiteLevel = 255;
inline constexpr COLORREF kWhite = 0xFFFFFF;

/// The weights of ITU-R BT.601 in thousandths: whole numbers, so that grey stays exactly grey.
inline constexpr int kRedWeight = 299;
inline constexpr int kGreenWeight = 587;
inline constexpr int kBlueWeight = 114;
inline constexpr int kWeightSum = kRedWeight + kGreenWeight + kBlueWeight;

inline double Luminance(const Color& rgb)
{
    return (kRedWeight * rgb[0] + kGreenWeight * rgb[1] + kBlueWeight * rgb[2]) / kWeightSum;
}

/// Between 0x00BBGGRR and channels of 0 to 255.
Color Unpack(COLORREF color);
COLORREF Pack(const Color& rgb);

/// The colour at `fraction` (0 to 1) of the way from one to another.
COLORREF Blend(COLORREF from, COLORREF to, double fraction);

// All channels run from 0 to `fullScale`; over that the hue goes once round the circle, from red.
Color RgbToHsl(const Color& rgb, double fullScale);
Color HslToRgb(const Color& hsl, double fullScale);
Color RgbToHsi(const Color& rgb, double fullScale);
Color HsiToRgb(const Color& hsi, double fullScale);

} // namespace hx::host
