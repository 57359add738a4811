#include "HxRegionLib/profiles/colocalization/channel_pair.h"

#include "HxRegionLib/frame/messages.h"
#include "interfaces/host/image_ex.h"
#include "interfaces/host/pixel_type.h"
#include "platform/base/scope.h"

namespace hx::region {
namespace {

/// Reads runs of one channel as numbers, straight from a view of all channels: a view of the one
/// channel would be a copy of the frame.
class ChannelReader {
public:
    ChannelReader(api::ImageData view, LONG channel)
        : view_(std::move(view)),
          bounds_{view_.Left(), view_.Top(), view_.Right(), view_.Bottom()},
          channel_(channel),
          channels_(view_.PixelType().Channels()),
          load_(LoaderFor(view_.PixelType())),
          values_(bounds_.Width())
    {
    }

    const CHxRect& Bounds() const { return bounds_; }

    /// The run lies within the bounds. The values are valid until the next call.
    std::span<const double> Read(int32_t y, Run run)
    {
        const std::span<double> values = std::span(values_).first(run.Length());
        const size_t first = size_t(run.x0 - bounds_.left) * channels_ + channel_;
        load_(view_.RowPointer(y - bounds_.top, hxdaRead), first, channels_, values);
        return values;
    }

private:
    using Loader = void (*)(const void* row, size_t first, size_t step, std::span<double> values);

    template <class Sample>
    static void Load(const void* row, size_t first, size_t step, std::span<double> values)
    {
        const Sample* samples = static_cast<const Sample*>(row) + first;
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = samples[i * step];
    }

    static Loader LoaderFor(const api::PixelType& type)
    {
        const LONG size = type.BytesPerSample();
        if (type.SampleClass() == hxpsFloat)
            return size == sizeof(float) ? Load<float> : Load<double>;
        if (size == sizeof(uint8_t))
            return Load<uint8_t>;
        return size == sizeof(uint16_t) ? Load<uint16_t> : Load<uint32_t>;
    }

    api::ImageData view_;
    CHxRect bounds_;
    size_t channel_;
    size_t channels_;
    Loader load_;
    std::vector<double> values_;
};

bool HaveSameExtent(const api::Image& a, const api::Image& b)
{
    return a.FrameCount() == b.FrameCount() && a.Width() == b.Width() && a.Height() == b.Height();
}

api::ImageData WholeFrame(const api::Image& image, LONG frame)
{
    return image.CreateDataAccess(Variant::Missing(), hxiiAllChannels, frame);
}

} // namespace

ChannelPair::ChannelPair(const VARIANT& source, HXU::SequenceMode frames,
                         std::array<LONG, 2> channels, const api::Image& secondImage)
    : sequence_(Variant::Missing(), source, {.mode = frames, .aoi = std::nullopt})
{
    Require(channels[0] >= 0 && channels[1] >= 0, E_INVALIDARG, "A channel is negative.");
    const api::Image image = sequence_.CurrentSourceFrame();
    const LONG count = sequence_.Source().CurrentEntry().PixelType().Channels();
    first_ = {image, channels[0] < count ? channels[0] : 0};
    usesSecondImage_ = count < 2;
    if (!usesSecondImage_)
        second_ = {image, std::min(channels[1], count - 1)};
    else if (secondImage && HaveSameExtent(image, secondImage))
        second_ = {secondImage, 0};
}

bool ChannelPair::Scan(const PairScan& scan, std::span<const RunRows> areas,
                       std::span<ColocSums> sums, const ColocMask* mask)
{
    const ScopeExit endProgress([this] { sequence_.Unwind(); });
    sequence_.BeginProgress(u"Colocalization", 1, kLibraryName);
    for (LONG frame = 0; sequence_.GoToFrame(frame); ++frame) {
        const HXU::ProgressLevel level(sequence_);
        if (sequence_.StepProgress(0))
            return false;
        ScanFrame(scan, areas, sums, mask);
    }
    return true;
}

void ChannelPair::ScanFrame(const PairScan& scan, std::span<const RunRows> areas,
                            std::span<ColocSums> sums, const ColocMask* mask)
{
    const api::ImageData view =
        sequence_.AccessFrameData({.flags = HXU::FrameDataRequest::kNoMask | hxvfReadOnly});
    ChannelReader first(view, first_.index);
    ChannelReader second(usesSecondImage_ ? WholeFrame(second_.image, view.Frame()) : view,
                         second_.index);
    const api::ImageData marks = mask ? WholeFrame(mask->image, sequence_.CurrentFrame()) : nullptr;
    const auto marksAt = [&](int32_t x, int32_t y) {
        void* row = marks.RowPointer(y - mask->bounds.top, hxdaWrite);
        return static_cast<uint8_t*>(row) + (x - mask->bounds.left);
    };

    const CHxRect readable = first.Bounds().ClippedTo(second.Bounds());
    const CHxRect limit = mask ? readable.ClippedTo(mask->bounds) : readable;
    for (size_t index = 0; index < areas.size(); ++index) {
        const CHxRect box = areas[index].Bounds().ClippedTo(limit);
        for (int32_t y = box.top; y <= box.bottom; ++y) {
            for (const Run whole : areas[index].Row(y)) {
                const Run run = whole.ClippedTo({box.left, box.right});
                if (run.x0 <= run.x1) {
                    scan.Add(first.Read(y, run), second.Read(y, run), sums[index],
                             mask ? marksAt(run.x0, y) : nullptr);
                }
            }
        }
    }
}

} // namespace hx::region
