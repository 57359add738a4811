/*
 * Keeps an image's frames, current frame, selection and display settings, and works out which
 * frames an operation covers and which values its pixels span. Settings are read through Given(),
 * which answers with shared defaults until something is set. A range comes from what was set, else
 * from the format or the pixels, whose summaries are kept by frame. After a change of pixels
 * NotePixelsChanged has to be called, or ranges would rest on old summaries.
 */
#include "host/images/image_model.h"

#include "common/values/selector.h"
#include "interfaces/host/errors.h"
#include "platform/base/flags.h"

namespace hx::host {

ValueRange RangeSetting::Or(const std::function<ValueRange()>& fallback) const
{
    // The fallback may read pixels, hence the test first. With only a low end of 10 set and a
    // fallback of 0 to 255, the result is 10 to 255.
    const ValueRange other = low && high ? ValueRange() : fallback();
    return {low.value_or(other.low), high.value_or(other.high)};
}

ImageModel::ImageModel(FrameStore frames) : frames_(std::move(frames)) {}

const ImageModel::Settings& ImageModel::Given() const
{
    static const Settings kDefaults;
    const Settings* given = settings_.Peek();
    return given ? *given : kDefaults;
}

void ImageModel::SetCurrentFrame(int frame)
{
    // ResolveFrame would take a negative index for the current frame and quietly keep it.
    Require(frame >= 0, hxheIndexOutOfRange);
    currentFrame_ = ResolveFrame(frame);
    ++revision_;
}

int ImageModel::ResolveFrame(int index) const
{
    Require(frames_.Count() > 0, hxheNoFrames);
    Require(index < frames_.Count(), hxheIndexOutOfRange);
    return index < 0 ? currentFrame_ : index;
}

std::vector<int> ImageModel::FramesOf(const VARIANT& selector) const
{
    const HXU::CHxSelector selected(selector, frames_.Count());
    return {selected.begin(), selected.end()};
}

void ImageModel::SetSelection(const VARIANT& selector)
{
    // Only numbers are kept: an object would be asked again at every use, and might ask back.
    const HXU::CHxSelector selected(selector, frames_.Count(), hxiiAllFrames);
    // Checked before the settings are touched, so a refused selector leaves the old selection and
    // the revision as they were.
    Require(selected.ValidCount() > 0, E_INVALIDARG, "The selection holds no frame.");
    settings_->selection = selected.SelectionAsVariant();
    ++revision_;
}

void ImageModel::SetUsesSelection(bool uses)
{
    usesSelection_ = uses;
    ++revision_;
}

std::vector<int> ImageModel::SelectedFrames() const
{
    // Resolved even if the selection is used, so that an image without frames throws either way.
    const int current = ResolveFrame(hxiiCurrentFrame);
    return usesSelection_ ? FramesOf(Given().selection) : std::vector{current};
}

void ImageModel::NotePixelsChanged()
{
    summaries_.Reset();
    ++revision_;
}

ValueRange ImageModel::Range()
{
    // An integer format answers with its limits and reads no pixels. For floats on demand only the
    // current frame counts, so this default can change with the current frame.
    return Given().range.Or([&] {
        // A default must not cost reading a whole file that was left on disk.
        return Format().IsFloat() ? PresentRange(hxiiAllChannels, frames_.IsOnDemand())
                                  : Format().Limits();
    });
}

ValueScaling ImageModel::ScalingTo(const PixelFormat& format)
{
    return NaturalScaling(Format(), format, [&] { return Range(); });
}

std::span<ChannelDisplay> ImageModel::Displays(int channel)
{
    Require(channel < Format().channels, hxheIndexOutOfRange);
    std::vector<ChannelDisplay>& displays = settings_->displays;
    if (displays.empty())
        displays.resize(std::size_t(Format().channels));
    return channel < 0 ? std::span(displays) : std::span(displays).subspan(channel, 1);
}

const ChannelDisplay& ImageModel::DisplayOf(int channel) const
{
    Require(channel < Format().channels, hxheIndexOutOfRange);
    static const ChannelDisplay kAsItComes;
    const std::span<const ChannelDisplay> given = GivenDisplays();
    return given.empty() ? kAsItComes : given[std::size_t(std::max(channel, 0))];
}

ToneCurve ImageModel::CurveOf(int channel)
{
    const ChannelDisplay& shown = DisplayOf(channel);
    // For a negative channel the ends grow from those of channel 0: 0 to 100 and 50 to 200 give 0
    // to 200. The response is that of the first channel alone.
    ValueRange ends = DisplayEnds(std::max(channel, 0));
    for (int other = 1; channel < 0 && other < Format().channels; ++other)
        ends = ends.Including(DisplayEnds(other));
    return {ends, shown.response};
}

void ImageModel::EndBestFit(int channel)
{
    for (ChannelDisplay& display : Displays(channel)) {
        if (!HasAny(display.bestFit, hxbfMinMax))
            continue;
        // The element's offset in the vector is its channel number. The ends are found before the
        // flag is cleared, since DisplayEnds would then return the ends set earlier.
        const ValueRange found = DisplayEnds(int(&display - settings_->displays.data()));
        display.ends = {found.low, found.high};
        display.bestFit = hxbfNone;
    }
}

ValueRange ImageModel::DisplayEnds(int channel)
{
    const ChannelDisplay& display = DisplayOf(channel);
    if (!HasAny(display.bestFit, hxbfMinMax))
        return display.ends.Or([&] { return Range(); });
    return PresentRange(display.fitsAllChannels ? hxiiAllChannels : channel,
                        HasAny(display.bestFit, hxbfCurrentFrame));
}

ValueRange ImageModel::PresentRange(int channel, bool currentFrameOnly)
{
    // Throws for an image without frames, for which the loop would leave the total empty.
    const int current = ResolveFrame(hxiiCurrentFrame);
    const int last = currentFrameOnly ? current : frames_.Count() - 1;
    Summary total;
    for (int frame = currentFrameOnly ? current : 0; frame <= last; ++frame) {
        std::unordered_map<int, std::vector<Summary>>& summaries = *summaries_;
        // The first visit summarizes all channels of the frame, so asking for another channel
        // later reads no pixels.
        if (!summaries.contains(frame)) {
            const PixelSet pixels = [&](const auto& visit) { visit(frames_.Pixels(frame)); };
            summaries.emplace(frame, Summarize(pixels, Format().channels));
        }
        total.Include(SummaryOf(summaries[frame], channel));
    }
    return total.range;
}

} // namespace hx::host
