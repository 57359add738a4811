#include "HxStreamLib/core/pixel_conversion.h"

#include "platform/base/numeric.h"

#include <algorithm>
#include <limits>

namespace hx::stream {
namespace {

constexpr int kRgb = 3;
constexpr int kRgbx = 4;

template <class Sample>
Sample SampleAt(const std::uint8_t* samples, std::size_t index)
{
    return Load<Sample>(samples + index * sizeof(Sample));
}

template <class Sample>
void SetSample(std::uint8_t* samples, std::size_t index, Sample value)
{
    Store(samples + index * sizeof(Sample), value);
}

/// Replaces every sample by `change(sample)`.
template <class Change>
void ChangeSamples(MutableByteSpan samples, DataType type, Change change)
{
    VisitSampleType(type, [&]<class Sample>(Sample) {
        std::uint8_t* const data = samples.data();
        for (std::size_t i = 0, count = samples.size() / sizeof(Sample); i < count; ++i)
            SetSample<Sample>(data, i, change(SampleAt<Sample>(data, i)));
    });
}

template <class Sample>
Sample Inverted(Sample value)
{
    if constexpr (std::is_floating_point_v<Sample>)
        return 1 - value;
    else
        return static_cast<Sample>(std::int64_t{std::numeric_limits<Sample>::max()} - value);
}

template <class Sample>
Sample Luminance(Sample red, Sample green, Sample blue)
{
    using Real = std::conditional_t<std::is_same_v<Sample, double>, double, float>;
    const Real y =
        Real(0.257) * Real(red) + Real(0.504) * Real(green) + Real(0.098) * Real(blue) + Real(16);
    if constexpr (std::is_floating_point_v<Sample>)
        return std::trunc(y);
    else
        return Truncate<Sample>(y);
}

} // namespace

void SwapSampleBytes(MutableByteSpan samples, DataType type)
{
    ChangeSamples(samples, type, [](auto value) { return ByteSwapped(value); });
}

void InvertSamples(MutableByteSpan samples, DataType type)
{
    ChangeSamples(samples, type, [](auto value) { return Inverted(value); });
}

void ShiftSamples(MutableByteSpan samples, DataType type, int bits)
{
    Require(bits > -32 && bits < 32, E_INVALIDARG);
    ChangeSamples(samples, type, [bits]<class Sample>(Sample value) {
        if constexpr (std::is_floating_point_v<Sample>)
            return value;
        else
            return static_cast<Sample>(bits >= 0 ? value >> bits : value << -bits);
    });
}

void SwapRedBlue(MutableByteSpan pixels, DataType type)
{
    VisitSampleType(type, [&]<class Sample>(Sample) {
        std::uint8_t* const data = pixels.data();
        for (std::size_t i = 0, end = pixels.size() / sizeof(Sample); i + kRgb <= end; i += kRgb) {
            const auto first = SampleAt<Sample>(data, i);
            SetSample(data, i, SampleAt<Sample>(data, i + 2));
            SetSample(data, i + 2, first);
        }
    });
}

void PackRgbx(MutableByteSpan target, ByteSpan source, DataType type)
{
    VisitSampleType(type, [&]<class Sample>(Sample) {
        constexpr std::size_t kKept = kRgb * sizeof(Sample);
        constexpr std::size_t kStored = kRgbx * sizeof(Sample);
        const std::size_t count = source.size() / kStored;
        Require(target.size() >= count * kKept, E_INVALIDARG);
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t pixel[kKept];
            std::memcpy(pixel, source.data() + i * kStored, kKept);
            std::memcpy(target.data() + i * kKept, pixel, kKept);
        }
    });
}

void InterleavePlanes(MutableByteSpan target, ByteSpan first, ByteSpan second, ByteSpan third,
                      DataType type)
{
    const std::size_t size = first.size();
    Require(second.size() == size && third.size() == size && target.size() >= kRgb * size,
            E_INVALIDARG);
    VisitSampleType(type, [&]<class Sample>(Sample) {
        for (std::size_t i = 0; i < size / sizeof(Sample); ++i) {
            SetSample(target.data(), kRgb * i, SampleAt<Sample>(first.data(), i));
            SetSample(target.data(), kRgb * i + 1, SampleAt<Sample>(second.data(), i));
            SetSample(target.data(), kRgb * i + 2, SampleAt<Sample>(third.data(), i));
        }
    });
}

void ExpandPalette(MutableByteSpan target, ByteSpan indices, ByteSpan palette)
{
    constexpr std::uint8_t kBlack[kRgb] = {};
    Require(target.size() >= kRgb * indices.size(), E_INVALIDARG);
    const std::size_t colors = palette.size() / kRgb;
    std::uint8_t* out = target.data();
    for (const std::uint8_t index : indices)
        out = std::copy_n(index < colors ? &palette[kRgb * index] : kBlack, kRgb, out);
}

void FlipVertical(MutableByteSpan frame, std::size_t rowBytes)
{
    Require(rowBytes > 0, E_INVALIDARG);
    const std::size_t rows = frame.size() / rowBytes;
    for (std::size_t y = 0; y < rows / 2; ++y) {
        std::ranges::swap_ranges(frame.subspan(y * rowBytes, rowBytes),
                                 frame.subspan((rows - 1 - y) * rowBytes, rowBytes));
    }
}

bool CanConvertChannels(int from, int to)
{
    return to >= 1 && (from == to || from == 1 || (from == kRgb && to == 1));
}

void ConvertChannels(MutableByteSpan target, int targetChannels, ByteSpan source,
                     int sourceChannels, DataType type)
{
    Require(CanConvertChannels(sourceChannels, targetChannels), E_INVALIDARG);
    Require(source.size() / sourceChannels >= target.size() / targetChannels, E_INVALIDARG);
    if (sourceChannels == targetChannels) {
        std::ranges::copy(source.first(target.size()), target.begin());
        return;
    }
    VisitSampleType(type, [&]<class Sample>(Sample) {
        const std::size_t count = target.size() / sizeof(Sample) / targetChannels;
        const auto in = [&](std::size_t i) { return SampleAt<Sample>(source.data(), i); };
        for (std::size_t x = 0; x < count; ++x) {
            const Sample value = sourceChannels == 1
                                     ? in(x)
                                     : Luminance(in(kRgb * x), in(kRgb * x + 1), in(kRgb * x + 2));
            for (int channel = 0; channel < targetChannels; ++channel)
                SetSample(target.data(), x * targetChannels + channel, value);
        }
    });
}

} // namespace hx::stream
