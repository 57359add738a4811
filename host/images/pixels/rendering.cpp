/*
 * Turns samples into 8-bit levels, with one tone curve for each channel, and converts those to the
 * target. ToneCurve expresses a value as a fraction of the way between its ends, Response bends
 * that fraction, and the result is scaled to a level. With colours given, the levels are first
 * reduced to one grey channel, which then serves as an index into the palette.
 */
#include "host/images/pixels/rendering.h"

#include "host/images/pixels/color.h"
#include "host/images/pixels/conversion.h"
#include "platform/base/numeric.h"

#include <algorithm>
#include <vector>

namespace hx::host {
namespace {

/// Calls `levelOf` with each sample of a channel and stores what it returns.
template <class Sample, class LevelOf>
void MapChannel(const Plane& source, int channel, const Plane& levels, LevelOf levelOf)
{
    // Samples of a channel lie `step` apart: channel 1 of 3 visits 1, 4, 7. The same index serves
    // `levels`, which must therefore have as many channels.
    const std::size_t end = source.SamplesPerRow();
    const std::size_t step = source.format.channels;
    for (int y = 0; y < source.height; ++y) {
        const Sample* from = source.Row<Sample>(y);
        BYTE* to = levels.Row<BYTE>(y);
        for (std::size_t i = channel; i < end; i += step)
            to[i] = levelOf(from[i]);
    }
}

template <class Sample>
void ApplyCurve(const Plane& source, int channel, const ToneCurve& curve, const Plane& levels)
{
    if constexpr (sizeof(Sample) <= sizeof(std::uint16_t)) {
        // The table spans the storage type, not the format's bits: 12-bit samples get 65536
        // entries, so any stored value finds one.
        std::vector<BYTE> table(std::size_t{std::numeric_limits<Sample>::max()} + 1);
        for (std::size_t value = 0; value < table.size(); ++value)
            table[value] = curve.Level(double(value));
        MapChannel<Sample>(source, channel, levels, [&](Sample value) { return table[value]; });
    } else {
        MapChannel<Sample>(source, channel, levels, [&](double v) { return curve.Level(v); });
    }
}

} // namespace

double Response::operator()(double fraction) const
{
    // Contrast turns the line about mid-grey, and brightness lifts it by up to a half.
    const double turn = (fraction - 0.5) * (contrast / kNeutral - 1);
    const double lift = (brightness - kNeutral) / (2 * kNeutral);
    const double straight = std::clamp(fraction + turn + lift, 0.0, 1.0);
    // The clamp comes first because pow gives NaN for a negative base and a fractional exponent.
    // Gamma 2 lifts 0.25 to 0.5.
    return gamma == 1 ? straight : std::pow(straight, 1 / gamma);
}

BYTE ToneCurve::Level(double value) const
{
    // Without a span the curve is a threshold: values above `low` give 1, others 0. With low 100
    // and a span of 200, 150 gives 0.25.
    const double fraction = ends.Span() != 0 ? (value - ends.low) / ends.Span() : value > ends.low;
    return Saturate<BYTE>(response(std::clamp(fraction, 0.0, 1.0)) * kWhiteLevel + 0.5);
}

void Render(const Plane& source, std::span<const ToneCurve> curves,
            const std::optional<Palette>& colors, const Plane& target)
{
    const PixelFormat& format = source.format;
    Plane levels = Plane::Allocate(source.width, source.height,
                                   {.colorClass = format.colorClass, .channels = format.channels});
    WithSampleType(format, [&]<class Sample>(Sample) {
        for (int channel = 0; channel < format.channels; ++channel)
            ApplyCurve<Sample>(source, channel, curves[channel], levels);
    });
    if (colors) {
        levels = InFormat(levels, PixelFormat());
        // Relabels the grey levels without changing a pixel: level 200 now means entry 200 of the
        // palette.
        levels.format.colorClass = hxpcPalette;
        levels.format.palette = std::make_shared<Palette>(*colors);
    }
    ConvertPixels(levels, target);
}

} // namespace hx::host
