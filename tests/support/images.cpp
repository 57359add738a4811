#include "tests/support/images.h"

#include "interfaces/host/image_classes.h"
#include "interfaces/host/images.h"
#include "tests/support/host.h"

#include <cmath>
#include <fmt/format.h>
#include <random>

namespace hx::test {
namespace {

/// Calls a generic action with each row of a view, as a span of its sample type.
template <class Action>
void ForEachRow(const api::ImageData& view, hxDataAccess access, Action action)
{
    const api::PixelType type = view.PixelType();
    const std::size_t count = std::size_t(view.Width()) * type.Channels();
    const auto walk = [&]<class Sample>(Sample) {
        for (int y = 0; y < view.Height(); ++y)
            action(std::span(static_cast<Sample*>(view.RowPointer(y, access)), count), y);
    };
    const int size = type.BytesPerSample();
    if (type.SampleClass() == hxpsFloat)
        size == 4 ? walk(float{}) : walk(double{});
    else
        size == 1 ? walk(BYTE{}) : size == 2 ? walk(USHORT{}) : walk(ULONG{});
}

std::vector<api::ImageData> ViewsOf(const api::Image& image, int frame)
{
    std::vector<api::ImageData> views;
    for (int index = 0; index < image.FrameCount(); ++index) {
        if (frame == hxiiAllFrames || index == frame)
            views.push_back(image.CreateDataAccess(Variant(), hxiiAllChannels, index));
    }
    return views;
}

api::PixelType Resolve(const Variant& type)
{
    return api::PixelType::Create(CLSID_HxImageType).Resolve(type);
}

std::string Describe(const api::Image& image)
{
    return fmt::format("{} frames of {} x {}, {} channels of {} bits, sample class {}, "
                       "colour class {}",
                       image.FrameCount(), image.Width(), image.Height(), image.Channels(),
                       image.BitsPerChannel(), LONG(image.SampleClass()), LONG(image.ColorClass()));
}

} // namespace

api::PixelType MakePixelType(hxSampleClass sampleClass, hxColorClass colorClass, int bitsPerChannel,
                             int channels)
{
    const auto type = api::PixelType::Create(CLSID_HxImageType);
    type.Define(sampleClass, colorClass, bitsPerChannel, channels);
    return type;
}

api::Image NewImage(const Variant& type, int width, int height, int frames, LONG creationFlags)
{
    return HostEngine().Images().Add(u"", width, height, frames, type, creationFlags);
}

api::Image MakeImage(const Variant& type, int width, int height, const std::vector<double>& samples)
{
    const std::size_t perFrame = std::size_t(width) * height * Resolve(type).Channels();
    Require(samples.size() % perFrame == 0, E_INVALIDARG, "The samples do not fill whole frames.");
    auto next = samples.begin();
    return PaintImage(type, width, height, int(samples.size() / perFrame),
                      [&](const SamplePlace&) { return *next++; });
}

api::Image PaintImage(const Variant& type, int width, int height, int frames,
                      const std::function<double(const SamplePlace&)>& valueAt)
{
    const api::Image image = NewImage(type, width, height, frames);
    const int channels = image.Channels();
    for (const api::ImageData& view : ViewsOf(image, hxiiAllFrames)) {
        const int frame = view.Frame();
        ForEachRow(view, hxdaWrite, [&]<class Sample>(std::span<Sample> row, int y) {
            for (int i = 0; i < std::ssize(row); ++i) {
                const double value = valueAt({i / channels, y, i % channels, frame});
                row[i] = static_cast<Sample>(std::is_integral_v<Sample> ? value + 0.5 : value);
            }
        });
    }
    image.SetModified(false);
    return image;
}

api::Image NoiseImage(const Variant& type, int width, int height, int frames)
{
    const api::PixelType resolved = Resolve(type);
    const bool isFloat = resolved.SampleClass() == hxpsFloat;
    const double levels = isFloat ? 0 : resolved.Maximum() + 1;
    std::mt19937 random;
    return PaintImage(type, width, height, frames, [&](const SamplePlace&) {
        const double fraction = std::ldexp(double(random()), -32);
        return isFloat ? fraction * 2000 - 1000 : std::floor(fraction * levels);
    });
}

CalibratedStack CalibratedNoiseStack()
{
    const api::Image image = NoiseImage(MakePixelType(hxpsUnsigned, hxpcGray, 16, 1), 8, 6, 3);
    const auto calibration =
        HostEngine().CreateObject(u"HxCalLib.HxSpatialCalib").As<api::SpatialCalib>();
    calibration.SetName(u"objective");
    calibration.SetUnit(hxluMicrometer);
    calibration.SetScaleX(0.5);
    calibration.SetScaleY(0.25);
    image.SetSpatialCalibration(calibration);
    return {image, calibration};
}

api::Image DrawImage(const std::vector<std::string_view>& rows)
{
    const auto valueAt = [&](const SamplePlace& place) {
        const char mark = rows[place.y].at(place.x);
        return mark == '#' ? 255 : mark >= '0' && mark <= '9' ? mark - '0' : 0;
    };
    return PaintImage(hxptGray8, int(rows.front().size()), int(rows.size()), 1, valueAt);
}

std::vector<double> Samples(const api::ImageData& view)
{
    std::vector<double> samples;
    ForEachRow(view, hxdaRead,
               [&](auto row, int) { samples.insert(samples.end(), row.begin(), row.end()); });
    return samples;
}

std::vector<double> Samples(const api::Image& image, int frame)
{
    std::vector<double> samples;
    for (const api::ImageData& view : ViewsOf(image, frame))
        std::ranges::copy(Samples(view), std::back_inserter(samples));
    return samples;
}

Bytes PixelBytes(const api::Image& image, int frame)
{
    Bytes bytes;
    for (const api::ImageData& view : ViewsOf(image, frame)) {
        ForEachRow(view, hxdaRead, [&](auto row, int) {
            const auto* first = reinterpret_cast<const Bytes::value_type*>(row.data());
            bytes.insert(bytes.end(), first, first + row.size_bytes());
        });
    }
    return bytes;
}

std::vector<double> PixelAt(const api::Image& image, int x, int y, int frame)
{
    return Samples(image.CreateDataAccess(Variant(), hxiiAllChannels, frame, x, y, x, y));
}

testing::AssertionResult SameImage(const api::Image& actual, const api::Image& expected,
                                   double tolerance)
{
    if (Describe(actual) != Describe(expected))
        return testing::AssertionFailure() << Describe(actual) << "\n  is not\n"
                                           << Describe(expected);

    const std::vector<double> found = Samples(actual);
    const std::vector<double> wanted = Samples(expected);
    const auto [sample, other] = std::ranges::mismatch(found, wanted, [&](double a, double b) {
        return a == b || std::abs(a - b) <= tolerance || (std::isnan(a) && std::isnan(b));
    });
    if (sample == found.end())
        return testing::AssertionSuccess();

    const auto [pixel, channel] = std::ldiv(sample - found.begin(), actual.Channels());
    const auto [row, x] = std::ldiv(pixel, actual.Width());
    const auto [frame, y] = std::ldiv(row, actual.Height());
    return testing::AssertionFailure()
           << fmt::format("channel {} at ({}, {}) of frame {} is {}, not {}", channel, x, y, frame,
                          *sample, *other);
}

} // namespace hx::test
