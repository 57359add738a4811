/*
 * Makes an 8-bit picture of each frame as the viewer would show it, in one of three ways: scaling
 * the samples by a range of values, applying one display table, or applying a table for each
 * frame. The constructor reads the attributes and settles the way; Render then takes one frame at
 * a time. Finding ranges and rendering move the image's current frame, which the histogram and the
 * display look at, and the destructor puts it back.
 */
#include "HxStreamLib/formats/avi/frame_renderer.h"

#include "HxStreamLib/core/messages.h"
#include "HxStreamLib/core/stream_state.h"
#include "common/values/arrays.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/display.h"

namespace hx::stream {
namespace {

constexpr std::u16string_view kTableKey = u"DisplayLUT";
constexpr std::u16string_view kAutoScaleKey = u"AlwaysAutoScale";
constexpr std::u16string_view kClippingKey = u"AutoScaleClipping";

constexpr double kClippedPercent = 1;

bool IsSwitchedOn(const api::Image& image, std::u16string_view key)
{
    const Variant value = image.Attributes().Value(key);
    return value.vt == VT_BOOL && value.boolVal == VARIANT_TRUE;
}

/// Black and white and then the colours, as opposed to the tables of two frames.
bool IsRangeWithColors(std::span<const Variant> parts)
{
    constexpr VARTYPE kRange = VT_ARRAY | VT_R8;
    return parts.size() == 2 && parts[0].Type() == kRange && parts[1].Type() != kRange;
}

} // namespace

bool FrameRenderer::IsNeededFor(const api::Image& image)
{
    const api::Attributes attributes = image.Attributes();
    // The two switches count as soon as they are present, even when false: an 8-bit image without
    // a table but with AlwaysAutoScale set to false is rendered too, by the range of its first
    // frame.
    return image.BitsPerChannel() > 8 || !attributes.Value(kTableKey).IsEmpty() ||
           attributes.Value(kAutoScaleKey).vt == VT_BOOL ||
           attributes.Value(kClippingKey).vt == VT_BOOL;
}

FrameRenderer::FrameRenderer(api::Engine engine, api::Image image)
    : engine_(std::move(engine)),
      image_(std::move(image)),
      usersFrame_(image_.CurrentFrame()),
      scalesEachFrame_(IsSwitchedOn(image_, kAutoScaleKey)),
      clips_(IsSwitchedOn(image_, kClippingKey)),
      histogram_(engine_.CreateObject(u"HxHistogram", image_).As<api::Histogram>())
{
    histogram_.SetOptions(hxhoCurrentFrame);
    TakeTables(image_.Attributes().Value(kTableKey));
    if (clips_ && frameTables_.empty() && image_.TypeCode() == hxptGrayFloat)
        SpanValueRangeOverAllFrames();
}

FrameRenderer::~FrameRenderer()
{
    // The raw call gives back a result code, which is ignored here; an exception leaving a
    // destructor would end the program.
    image_.Raw()->put_CurrentFrame(usersFrame_);
}

api::Image FrameRenderer::Render(LONG frame)
{
    // Without a table, each frame is scaled by its own range if AlwaysAutoScale is on, and
    // otherwise by that of frame 0, so that equal samples look equal in all frames.
    if (table_.IsEmpty() && frameTables_.empty())
        return Scaled(frame, hxptRGB8, scalesEachFrame_ ? RangeOf(frame) : FirstRange());
    if (scalesEachFrame_ && frameTables_.empty()) {
        // The table was made for the first frame, so every other is brought into its range.
        return Displayed(Scaled(frame, hxptGrayFloat, RangeOf(frame), FirstRange()), table_);
    }
    image_.SetCurrentFrame(frame);
    return Displayed(image_, frameTables_.empty() ? table_ : frameTables_.at(frame));
}

void FrameRenderer::TakeTables(const Variant& attribute)
{
    const auto fitsFrames = [&](std::size_t count) {
        return std::cmp_equal(count, image_.FrameCount());
    };
    switch (attribute.Type()) {
    case VT_DISPATCH:
    case VT_ARRAY | VT_I4:
        table_ = attribute;
        return;
    case VT_ARRAY | VT_DISPATCH:
        for (IDispatch* table : attribute.Elements<IDispatch*>())
            frameTables_.emplace_back(table);
        break;
    case VT_ARRAY | VT_VARIANT: {
        const std::span<const Variant> parts = attribute.Elements<Variant>();
        if (IsRangeWithColors(parts))
            table_ = attribute;
        // A list of another length is ignored, but one of two entries goes on to the check below:
        // for an image of three frames, five entries leave it without a table, while two that are
        // not a range with colours make the check throw.
        if (IsRangeWithColors(parts) || (parts.size() != 2 && !fitsFrames(parts.size())))
            return;
        frameTables_.assign(parts.begin(), parts.end());
        break;
    }
    default:
        return;
    }
    Require(fitsFrames(frameTables_.size()) &&
                std::ranges::none_of(frameTables_, &Variant::IsEmpty),
            kInvalidDestination, "The image does not have a display table for each frame.");
}

/// The clipped range of floats is found by counting in bins, which lie within the value range.
void FrameRenderer::SpanValueRangeOverAllFrames()
{
    ValueRange all;
    for (LONG frame = 0; frame < image_.FrameCount(); ++frame) {
        image_.SetCurrentFrame(frame);
        const std::vector<double> ends = HXU::ToVector<double>(histogram_.Range(), 2);
        all = {std::min(all.minimum, ends[0]), std::max(all.maximum, ends[1])};
    }
    // This goes into the image itself and must come before the first call of ClippedRange, whose
    // bins depend on it.
    image_.SetRangeMinimum(all.minimum);
    image_.SetRangeMaximum(all.maximum);
}

Variant FrameRenderer::RangeOf(LONG frame) const
{
    image_.SetCurrentFrame(frame);
    return clips_ ? histogram_.ClippedRange(kClippedPercent) : histogram_.Range();
}

const Variant& FrameRenderer::FirstRange()
{
    if (firstRange_.IsEmpty())
        firstRange_ = RangeOf(0);
    return firstRange_;
}

api::Image FrameRenderer::Scaled(LONG frame, hxPixelTypeCode type, const Variant& from,
                                 const Variant& to) const
{
    // Copies by frame number and not by the current frame, so it does not matter in which order
    // RangeOf and FirstRange, as arguments in Render, have moved that.
    return image_.FrameCopy(frame, hxicfTemporary).ConvertedCopy(type, hxicfTemporary, from, to);
}

api::Image FrameRenderer::Displayed(const api::Image& image, const Variant& table) const
{
    const auto display = engine_.CreateObject(u"HxDisplay", image).As<api::Display>();
    display.SetImage(image);
    // The picture keeps the size of the image, for which WriteDisplayedFrames has set up the
    // movie.
    display.SetWidth(image.Width());
    display.SetHeight(image.Height());
    display.SetLookupTable(table);
    return display.Render(false);
}

} // namespace hx::stream
