#pragma once

#include "host/images/pixels/value_range.h"
#include "interfaces/host/pixel_type.h"

#include <array>
#include <memory>

namespace hx::host {

/// 256 colours 0x00BBGGRR.
using Palette = std::array<COLORREF, 256>;

/// From black to `brightest` in equal steps.
Palette RampTo(COLORREF brightest);

/// The layout of a pixel. The default is 8-bit grey.
struct PixelFormat {
    hxSampleClass sampleClass = hxpsUnsigned;
    hxColorClass colorClass = hxpcGray;
    int bitsPerChannel = 8;
    int channels = 1;
    /// Null for a grey ramp.
    std::shared_ptr<const Palette> palette;

    /// Throws E_INVALIDARG for a number that is no code.
    static PixelFormat FromCode(hxPixelTypeCode code);
    hxPixelTypeCode Code() const;

    /// Throws E_INVALIDARG unless pixels can be stored like this.
    void Validate() const;

    bool IsFloat() const { return sampleClass == hxpsFloat; }
    int BytesPerSample() const;
    std::size_t BytesPerPixel() const { return std::size_t(channels) * BytesPerSample(); }

    /// The values that a sample can hold.
    ValueRange Limits() const;

    /// The palette, also where it is the grey ramp.
    const Palette& Colors() const;

    /// Palettes are not compared.
    bool SameLayout(const PixelFormat& other) const;

    /// Samples of this kind in another colour class, with as many channels as that has. hxpcAny and
    /// the format's own class change nothing.
    PixelFormat InterpretedAs(hxColorClass interpretation) const;

    /// One channel of this format alone.
    PixelFormat SingleChannel() const { return {sampleClass, hxpcGray, bitsPerChannel, 1}; }
};

/// Calls a generic action with a zero of the C++ type in which the format stores a sample.
template <class Action>
decltype(auto) WithSampleType(const PixelFormat& format, Action&& action)
{
    const int size = format.BytesPerSample();
    if (format.IsFloat())
        return size == sizeof(float) ? action(float{}) : action(double{});
    if (size == sizeof(std::uint8_t))
        return action(std::uint8_t{});
    return size == sizeof(std::uint16_t) ? action(std::uint16_t{}) : action(std::uint32_t{});
}

} // namespace hx::host
