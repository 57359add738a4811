#pragma once

#include "common/host_access/aoi.h"
#include "common/values/selector.h"
#include "interfaces/host/image.h"

#include <optional>

namespace HXU {

/// The frames of an image that a range stands for when it is left out.
enum class DefaultFrames {
    CurrentFrame,
    /// The image's frame selection while the image uses it, and else its current frame.
    AsImageSays,
    /// The image's frame selection, used or not.
    ImageSelection,
    AllFrames,
};

/// Some frames of one image, in the order in which an operation visits them. While it lives it can
/// tell the host that these frames will be needed.
class CHxFrameRange {
public:
    static constexpr LONG kNoFrame = -1;
    static constexpr double kSequencePriority = 110;
    /// Later frames of a sequence are needed less urgently.
    static constexpr double kSequenceSpread = -5;

    struct Options {
        DefaultFrames defaultFrames = DefaultFrames::AsImageSays;
        bool holdFrames = true;
        /// Whose area of interest limits the frames, if any does.
        std::optional<AoiScope> aoi;
    };

    CHxFrameRange() = default;
    CHxFrameRange(const CHxFrameRange&) = delete;
    CHxFrameRange& operator=(const CHxFrameRange&) = delete;
    ~CHxFrameRange() { Reset(); }

    /// `range` is missing, a selector, a frame or a list of frames. Without an image the object
    /// stays empty.
    void Attach(const hx::api::Image& image, const VARIANT& range, Options options);
    void Reset() noexcept;

    const hx::api::Image& Image() const { return image_; }
    const CHxSelector& Selector() const { return selector_; }
    LONG Count() const { return selector_.ValidCount(); }
    /// Whether this is one frame, as opposed to a sequence that may happen to have one.
    bool IsSingleFrame() const { return singleFrame_; }

    /// The part of each frame that is covered.
    const tCHxRect<LONG>& AoiBounds() const { return aoiBounds_; }
    /// The area of interest if it leaves out pixels within those bounds, and else null.
    const hx::api::Regions& Aoi() const { return aoi_; }
    /// Covers another part, which is clipped to the image; nothing left is hxheNoOverlap.
    void SetAoiBounds(const tCHxRect<LONG>& bounds);

    /// The frame at a position. Past the end that is E_INVALIDARG if `strict`, and else -1.
    LONG IndexAt(LONG position, bool strict = true) const;

    /// Likewise, and lets the host know that the frame given before is done with.
    LONG Current(LONG position);

    /// Tells the host anew how soon the frames are needed, if they are held at all.
    void HoldSelection(double priority, double spread);

private:
    void FindMask();

    hx::api::Image image_;
    CHxSelector selector_;
    std::optional<AoiScope> aoiScope_;
    tCHxRect<LONG> aoiBounds_;
    hx::api::Regions aoi_;
    bool singleFrame_ = true;
    bool holdFrames_ = false;
    LONG lastFrame_ = kNoFrame;
};

} // namespace HXU
