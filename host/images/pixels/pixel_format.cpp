/*
 * Maps pixel type codes to sample layouts and back, and derives what storing a layout needs:
 * whether it is allowed, how many bytes a sample takes and which values it can hold. FromCode and
 * Code search the same table, so a code and its layout are paired in one place. BytesPerSample
 * also decides the C++ type that WithSampleType picks, so a change to one has to suit the other.
 */
#include "host/images/pixels/pixel_format.h"

#include "host/images/pixels/color.h"
#include "platform/base/error.h"

#include <bit>
#include <cmath>
#include <limits>

namespace hx::host {
namespace {

constexpr int kMaxIntegerBits = 32;
constexpr int kMaxChannels = 0xFFFF;

struct CodedLayout {
    hxPixelTypeCode code;
    hxSampleClass sampleClass;
    hxColorClass colorClass;
    int bitsPerChannel;
    int channels;

    PixelFormat Format() const { return {sampleClass, colorClass, bitsPerChannel, channels}; }
};

constexpr CodedLayout kCodedLayouts[] = {
    {hxptGray8, hxpsUnsigned, hxpcGray, 8, 1},   {hxptGray12, hxpsUnsigned, hxpcGray, 12, 1},
    {hxptGray16, hxpsUnsigned, hxpcGray, 16, 1}, {hxptGray32, hxpsUnsigned, hxpcGray, 32, 1},
    {hxptGrayFloat, hxpsFloat, hxpcGray, 32, 1}, {hxptPalette, hxpsUnsigned, hxpcPalette, 8, 1},
    {hxptRGB8, hxpsUnsigned, hxpcRGB, 8, 3},     {hxptRGB12, hxpsUnsigned, hxpcRGB, 12, 3},
    {hxptRGB16, hxpsUnsigned, hxpcRGB, 16, 3},   {hxptRGB32, hxpsUnsigned, hxpcRGB, 32, 3},
    {hxptRGBFloat, hxpsFloat, hxpcRGB, 32, 3},
};

template <class Float>
constexpr ValueRange kFloatLimits = {std::numeric_limits<Float>::lowest(),
                                     std::numeric_limits<Float>::max()};

} // namespace

Palette RampTo(COLORREF brightest)
{
    Palette ramp;
    for (std::size_t level = 0; level < ramp.size(); ++level)
        ramp[level] = Blend(0, brightest, level / kWhiteLevel);
    return ramp;
}

PixelFormat PixelFormat::FromCode(hxPixelTypeCode code)
{
    for (const CodedLayout& layout : kCodedLayouts) {
        if (layout.code == code)
            return layout.Format();
    }
    Throw(E_INVALIDARG, "The number is not the code of a pixel type.");
}

hxPixelTypeCode PixelFormat::Code() const
{
    // The depth and channel count are ignored here, so FromCode need not give the same layout
    // back.
    if (colorClass == hxpcPalette)
        return hxptPalette;
    for (const CodedLayout& layout : kCodedLayouts) {
        if (SameLayout(layout.Format()))
            return layout.code;
    }
    // Layouts that Validate accepts can still end here, such as 10-bit grey or 64-bit floats.
    return hxptNone;
}

void PixelFormat::Validate() const
{
    const bool isInteger =
        sampleClass == hxpsUnsigned && bitsPerChannel >= 1 && bitsPerChannel <= kMaxIntegerBits;
    const bool isFloat = IsFloat() && (bitsPerChannel == 32 || bitsPerChannel == 64);
    Require(isInteger || isFloat, E_INVALIDARG,
            "Samples are integers of 1 to 32 bits, or floats of 32 or 64.");
    Require(colorClass >= hxpcGray && colorClass <= hxpcComplexPolar, E_INVALIDARG,
            "The pixel type has no known colour class.");
    Require(channels >= 1 && channels <= kMaxChannels, E_INVALIDARG,
            "A pixel has from 1 to 65535 channels.");
}

int PixelFormat::BytesPerSample() const
{
    // Rounds up to whole bytes and then to a power of two: 12 bits give 19 / 8 = 2 bytes, and 24
    // bits give 3, which becomes 4. The clamp keeps the result between 1 and 8 for a format that
    // Validate has not seen.
    return int(std::bit_ceil(unsigned(std::clamp(bitsPerChannel, 1, 64) + 7) / 8));
}

ValueRange PixelFormat::Limits() const
{
    if (IsFloat())
        return BytesPerSample() == sizeof(float) ? kFloatLimits<float> : kFloatLimits<double>;
    // 12 bits give 4095, and even the largest 32-bit value is exact in a double.
    return {0, std::ldexp(1.0, bitsPerChannel) - 1};
}

const Palette& PixelFormat::Colors() const
{
    // Built on the first call and then shared. A reference to a format's own palette, in contrast,
    // is good only while something holds that palette.
    static const Palette kGrayRamp = RampTo(kWhite);
    return palette ? *palette : kGrayRamp;
}

bool PixelFormat::SameLayout(const PixelFormat& other) const
{
    return sampleClass == other.sampleClass && colorClass == other.colorClass &&
           bitsPerChannel == other.bitsPerChannel && channels == other.channels;
}

PixelFormat PixelFormat::InterpretedAs(hxColorClass interpretation) const
{
    if (interpretation == hxpcAny || interpretation == colorClass)
        return *this;
    const bool isColor = interpretation >= hxpcRGB && interpretation <= hxpcHSI;
    const bool isGray = interpretation == hxpcGray || interpretation == hxpcPalette;
    // The palette is left out, so the result falls back to the grey ramp. RGB taken as grey goes
    // from 3 channels to 1, while a class in neither group keeps the count it had.
    return {sampleClass, interpretation, bitsPerChannel, isColor ? 3 : isGray ? 1 : channels};
}

} // namespace hx::host
