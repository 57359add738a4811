/*
 * Resolves a frame argument to a selection of one image's frames, and tells the host how urgently
 * they are needed. Attach sets up the selection, bounds, mask and single-frame state before it
 * places the hold, which depends on them. Reset withdraws the hold before it clears that state,
 * and Current gives frames up as the caller moves on.
 */
#include "common/frames/frame_range.h"

#include "common/values/variant.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/frame.h"

namespace HXU {
namespace {

constexpr double kSingleFramePriority = 200;
// Passed in place of a priority, this withdraws a hold.
constexpr double kReleased = -1;

struct Selection {
    hx::Variant selector;
    /// A list stays a sequence even when it has one entry.
    bool isList;
};

Selection DefaultSelection(const hx::api::Image& image, DefaultFrames frames)
{
    if (frames == DefaultFrames::AllFrames)
        return {hx::Variant::Missing(), true};
    if (frames == DefaultFrames::ImageSelection ||
        (frames == DefaultFrames::AsImageSays && image.UseFrameSelection()))
        return {image.FrameSelection(), true};
    return {image.CurrentFrame(), false};
}

// A plain value 3 is a single frame, but an array that holds only 3 is a list. For objects, a list
// of frames is tried before a single frame, and anything else is hxheWrongInterface.
Selection GivenSelection(const VARIANT& range)
{
    if (!IsObjectVariant(range))
        return {hx::Variant::ValueOf(range), hx::ArrayOf(range) != nullptr};
    if (const auto frames = hx::api::Frames::TryQuery(range))
        return {frames.Selection(), true};
    const auto frame = hx::api::Frame::TryQuery(range);
    hx::Require(frame, hxheWrongInterface);
    return {frame.Index(), false};
}

} // namespace

void CHxFrameRange::Attach(const hx::api::Image& image, const VARIANT& range, Options options)
{
    // Comes first because the old hold can be withdrawn only while the old image and selector are
    // still in place.
    Reset();
    if (!image)
        return;
    const LONG frameCount = image.FrameCount();
    hx::Require(frameCount > 0, hxheNoFrames);
    const Selection selection = hx::IsMissing(range)
                                    ? DefaultSelection(image, options.defaultFrames)
                                    : GivenSelection(range);
    selector_.Set(selection.selector, frameCount);
    image_ = image;
    aoiScope_ = options.aoi;
    aoiBounds_ = aoiScope_ ? GetAoiBounds(image.Raw(), *aoiScope_) : GetImageBounds(image.Raw());
    FindMask();
    // One frame taken as the whole of a one-frame image is single even if it came from a list. A
    // one-entry list on an image of ten frames stays a sequence.
    singleFrame_ = Count() == 1 && (selector_.IsWhole() || !selection.isList);
    // Set only now, so that if a step above throws, Reset finds no hold to withdraw.
    holdFrames_ = options.holdFrames;
    HoldSelection(singleFrame_ ? kSingleFramePriority : kSequencePriority, kSequenceSpread);
}

void CHxFrameRange::Reset() noexcept
{
    // The image may have been closed meanwhile, and then has nothing to release.
    hx::ToHResult([&] { HoldSelection(kReleased, 0); });
    image_ = nullptr;
    selector_.Clear();
    aoiBounds_ = {};
    aoi_ = nullptr;
    singleFrame_ = true;
    holdFrames_ = false;
    lastFrame_ = kNoFrame;
}

LONG CHxFrameRange::IndexAt(LONG position, bool strict) const
{
    return selector_.ItemIndex(position, strict);
}

LONG CHxFrameRange::Current(LONG position)
{
    if (Count() == 0)
        return kNoFrame;
    const LONG frame = IndexAt(singleFrame_ ? 0 : position);
    // Going from frame 4 to frame 7 releases 4, while asking for 4 again keeps it.
    if (holdFrames_ && lastFrame_ != kNoFrame && lastFrame_ != frame)
        SetImageActiveFrame(*image_.Raw(), lastFrame_, kReleased);
    return lastFrame_ = frame;
}

void CHxFrameRange::SetAoiBounds(const tCHxRect<LONG>& bounds)
{
    const tCHxRect<LONG> clipped = bounds.ClippedTo(GetImageBounds(image_.Raw()));
    // Checked before anything is stored, so a failure leaves the former bounds and mask in force.
    hx::Require(!clipped.IsEmpty(), hxheNoOverlap);
    aoiBounds_ = clipped;
    FindMask();
}

void CHxFrameRange::FindMask()
{
    const hx::api::Regions aoi = aoiScope_ ? GetActiveAoi(image_.Raw(), *aoiScope_) : nullptr;
    // An area that covers the bounds completely is dropped, so a null aoi_ means that no mask is
    // needed.
    aoi_ = AoiRestrictsRect(aoi, aoiBounds_) ? aoi : nullptr;
}

void CHxFrameRange::HoldSelection(double priority, double spread)
{
    if (!holdFrames_)
        return;
    if (singleFrame_)
        SetImageActiveFrame(*image_.Raw(), IndexAt(0), priority);
    else
        image_.HoldFrames(priority, selector_.SelectionAsVariant(), spread);
}

} // namespace HXU
