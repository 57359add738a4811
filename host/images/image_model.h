#pragma once

#include "host/images/attribute_map.h"
#include "host/images/frame_infos.h"
#include "host/images/pixels/conversion.h"
#include "host/images/pixels/frame_store.h"
#include "host/images/pixels/rendering.h"
#include "host/images/pixels/statistics.h"
#include "host/objects/compact_text.h"
#include "host/objects/made_on_use.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/image.h"
#include "interfaces/host/pseudo_color.h"

namespace hx::host {

/// What is known about an image as a whole. Copies of the image inherit it.
struct ImageInfo {
    /// What few images are given, kept apart so that the many images of a file's sets, which
    /// have a title and a description or none, do not pay for it.
    struct Rare {
        CompactText artist;
        DATE date = 0;
        LONG dotsPerInchX = 0;
        LONG dotsPerInchY = 0;
        api::IntensityCalib intensityCalibration;
    };

    CompactText title;
    CompactText description;
    AttributeMap attributes;
    LONG tint = hxTintNone;
    api::PseudoColor pseudoColor;
    api::SpatialCalib spatialCalibration;
    MadeOnUse<Rare> rare;

    /// What was given, or else the defaults.
    const Rare& Given() const
    {
        static const Rare kNone;
        const Rare* given = rare.Peek();
        return given ? *given : kNone;
    }
};

/// Either end of a range, where it was set.
struct RangeSetting {
    std::optional<double> low;
    std::optional<double> high;

    /// Asks `fallback` only if an end is missing.
    ValueRange Or(const std::function<ValueRange()>& fallback) const;
};

/// How one channel is meant to be shown.
struct ChannelDisplay {
    RangeSetting ends;
    Response response;
    bool isSigned = false;
    /// hxBestFit flags, which hold over `ends`.
    LONG bestFit = hxbfNone;
    /// The best fit is to the values of all channels, which keeps the colours in balance.
    bool fitsAllChannels = false;
};

/// The state of an image, and what follows from it. It announces nothing.
class ImageModel {
public:
    explicit ImageModel(FrameStore frames);

    FrameStore& Frames() { return frames_; }
    const PixelFormat& Format() const { return frames_.Format(); }
    ImageInfo& Info() { return info_; }
    /// What is known about the frames; its references stay valid as long as the image.
    FrameInfos& FrameDetails() { return *frameInfos_; }
    /// Null while nothing is known about any frame; asking makes nothing.
    const FrameInfos* KnownFrameDetails() const { return frameInfos_.Peek(); }
    /// Null for a frame that was given none.
    api::PseudoColor FramePseudoColor(int frame) const
    {
        return KnownOr(KnownFrameDetails(), &FrameInfos::pseudoColors, frame);
    }

    int CurrentFrame() const { return currentFrame_; }
    void SetCurrentFrame(int frame);
    /// Makes a negative index the current frame, and throws for one past the end.
    int ResolveFrame(int index) const;

    /// The frames that a frame selector names, in its order.
    std::vector<int> FramesOf(const VARIANT& selector) const;
    const Variant& Selection() const { return Given().selection; }
    void SetSelection(const VARIANT& selector);
    bool UsesSelection() const { return usesSelection_; }
    void SetUsesSelection(bool uses);
    /// The frames that an operation on the image covers.
    std::vector<int> SelectedFrames() const;

    /// To be called when pixels, or the number of frames, have changed.
    void NotePixelsChanged();
    /// Rises with every change of pixels, and of which frames are current or selected.
    LONG Revision() const { return static_cast<LONG>(revision_); }

    RangeSetting& RangeSettings() { return settings_->range; }
    /// As set, without keeping anything for an image that was given none.
    const RangeSetting& GivenRange() const { return Given().range; }
    /// Empty where none was asked for, which leaves every channel as it comes.
    std::span<const ChannelDisplay> GivenDisplays() const { return Given().displays; }
    /// The values that the pixels are meant to span.
    ValueRange Range();
    /// How values change in a view or a copy of another format.
    ValueScaling ScalingTo(const PixelFormat& format);

    /// The settings of one channel, or of all for a negative one.
    std::span<ChannelDisplay> Displays(int channel = hxiiAllChannels);
    /// How a channel is meant to be shown, or the first for a negative one, without keeping
    /// anything for an image that is shown as it comes.
    const ChannelDisplay& DisplayOf(int channel) const;
    /// How a channel is shown; for a negative one, ends that include those of every channel.
    ToneCurve CurveOf(int channel);
    /// Keeps the ends that a best fit has found, of one channel or of all, as if they were set.
    void EndBestFit(int channel);

private:
    ValueRange DisplayEnds(int channel);
    /// The least and greatest value of a channel, or of all for a negative one.
    ValueRange PresentRange(int channel, bool currentFrameOnly);

    FrameStore frames_;
    ImageInfo info_;
    /// Of the frames that something is known about.
    MadeOnUse<FrameInfos> frameInfos_;

    /// What an image is given only where it is not shown as it comes, which most images never
    /// are: a file may make a great many.
    struct Settings {
        Variant selection = hxiiAllFrames;
        RangeSetting range;
        /// One for each channel, made when the first is asked for.
        std::vector<ChannelDisplay> displays;
    };
    /// The settings given, or else the defaults.
    const Settings& Given() const;

    int currentFrame_ = 0;
    bool usesSelection_ = true;
    ULONG revision_ = 0;
    MadeOnUse<Settings> settings_;
    /// A summary for each channel, by frame, of the frames that were looked at since they changed.
    MadeOnUse<std::unordered_map<int, std::vector<Summary>>> summaries_;
};

} // namespace hx::host
