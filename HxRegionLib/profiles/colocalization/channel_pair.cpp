/*
 * Walks two channels in step over the frames of a source and hands their pixels, run by run, to a
 * PairScan. The constructor settles which image and channel supply each side; Scan then steps
 * through the frames, and ScanFrame opens the pixel views and clips each area to what both sides
 * can supply. The sums belong to the caller and accumulate over the frames, so they must match the
 * areas in number and order.
 */
#include "HxRegionLib/profiles/colocalization/channel_pair.h"

#include "HxRegionLib/frame/messages.h"
#include "HxRegionLib/measures/engine/host_inputs.h"
#include "interfaces/host/image_ex.h"
#include "interfaces/host/pixel_type.h"
#include "platform/base/scope.h"

namespace hx::region {
namespace {

OpenedArea Opened(const api::ImageData& view)
{
    return AreaOf(view, {view.Left(), view.Top(), view.Right(), view.Bottom()});
}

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
    // With 3 channels, a request for 5 and 7 ends up as 0 and 2: a first channel that is too high
    // falls back to 0, a second one to the last.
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
    // Ends the progress on each way out, be it the last frame, a cancellation or an exception.
    const ScopeExit endProgress([this] { sequence_.Unwind(); });
    sequence_.BeginProgress(u"Colocalization", 1, kLibraryName);
    for (LONG frame = 0; sequence_.GoToFrame(frame); ++frame) {
        const HXU::ProgressLevel level(sequence_);
        // Asked before the frame is read, so after a cancellation the sums hold complete frames
        // only.
        if (sequence_.StepProgress(0))
            return false;
        ScanFrame(scan, areas, sums, mask);
    }
    return true;
}

void ChannelPair::ScanFrame(const PairScan& scan, std::span<const RunRows> areas,
                            std::span<ColocSums> sums, const ColocMask* mask)
{
    // The views have all channels, because a view of one would be a copy of the frame.
    const OpenedArea frame =
        Opened(sequence_.AccessFrameData({.flags = HXU::FrameDataRequest::kNoMask | hxvfReadOnly}));
    // With a single image both readers share one view and differ only in the channel they pick.
    const OpenedArea other =
        usesSecondImage_ ? Opened(WholeFrame(second_.image, frame.view.Frame())) : frame;
    const IntensityTable uncalibrated;
    PixelReader first(frame.area, uncalibrated);
    PixelReader second(other.area, uncalibrated);

    const api::ImageData marks = mask ? WholeFrame(mask->image, sequence_.CurrentFrame()) : nullptr;
    const auto marksAt = [&](int32_t x, int32_t y) {
        // The mask image covers just its bounds. If these start at (100, 40), the pixel (120, 45)
        // of the frame is byte 20 of row 5.
        void* row = marks.RowPointer(y - mask->bounds.top, hxdaWrite);
        return static_cast<uint8_t*>(row) + (x - mask->bounds.left);
    };

    // The areas may reach beyond the frame, the second image or the mask; pixels are read and
    // marked only where all of them overlap.
    const CHxRect readable = frame.area.bounds.ClippedTo(other.area.bounds);
    const CHxRect limit = mask ? readable.ClippedTo(mask->bounds) : readable;
    if (limit.IsEmpty())
        return;
    for (size_t index = 0; index < areas.size(); ++index) {
        areas[index].ForEachRun(limit, [&](Run whole, int32_t y) {
            // Both channels and the mask pointer have to start at the same clipped x0, as the scan
            // is given no other position.
            const Run run = whole.ClippedTo({limit.left, limit.right});
            scan.Add(first.RawChannel(run, y, first_.index),
                     second.RawChannel(run, y, second_.index), sums[index],
                     mask ? marksAt(run.x0, y) : nullptr);
        });
    }
}

} // namespace hx::region
