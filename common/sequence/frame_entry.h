#pragma once

#include "common/frames/frame_range.h"
#include "interfaces/host/image_data.h"

namespace HXU {

/// What a view of a frame is asked to be.
struct FrameDataRequest {
    /// Beside the host's hxViewFlags: the view gets no mask, whatever the area of interest.
    static constexpr LONG kNoMask = 0x100;

    /// A type argument of the host; missing for the image's own type.
    hx::Variant type = hx::Variant::Missing();
    LONG channel = hxiiAllChannels;
    LONG flags = 0;
    /// Image pixels per pixel of the view.
    tCHxPoint<double> sizeRatio{1.0, 1.0};
};

/// Declares an image, or a view of one, in use for as long as it lives.
class CHxImageLock {
public:
    CHxImageLock(hx::api::Image image, hx::api::ImageData data);
    CHxImageLock(const CHxImageLock&) = delete;
    CHxImageLock& operator=(const CHxImageLock&) = delete;
    ~CHxImageLock();

private:
    hx::api::Image image_;
    hx::api::ImageData data_;
};

/// The share of one image in a sequence: which frames, and what area of them.
class FrameEntry {
public:
    using Options = CHxFrameRange::Options;

    /// Stands for one frame that is not there.
    FrameEntry() = default;
    /// `frames` is a range as CHxFrameRange takes it.
    FrameEntry(const hx::api::Image& image, const VARIANT& frames, Options options);
    /// One frame, seen through this very view.
    explicit FrameEntry(const hx::api::ImageData& data);

    const hx::api::Image& Image() const { return frames_.Image(); }
    const CHxFrameRange& Frames() const { return frames_; }
    LONG Count() const { return Image() ? frames_.Count() : 1; }
    bool IsDataObject() const { return static_cast<bool>(givenData_); }
    const tCHxRect<LONG>& Area() const { return frames_.AoiBounds(); }
    hx::api::PixelType PixelType() const;

    void Lock() { lock_.emplace(Image(), givenData_); }
    void HoldFrames(double priority, double spread) { frames_.HoldSelection(priority, spread); }
    /// The set's area of interest is reached through a link that does not keep the set alive.
    void KeepSet(hx::api::Unknown set) { set_ = std::move(set); }

    /// Clips the area to the image. Throws hxheNoOverlap when nothing is left, and hxheAreaFixed
    /// for a view that was given.
    void SetArea(const tCHxRect<LONG>& area);

    /// Takes over the frames of a later entry if that is of the same image; tells whether it did.
    bool Absorb(const FrameEntry& later);

    /// A view of the area of the frame at a position of the entry; null without an image.
    hx::api::ImageData AccessFrameData(LONG position, const FrameDataRequest& request);

private:
    hx::api::ImageData GivenData(const VARIANT& type) const;

    Options options_;
    CHxFrameRange frames_;
    /// The frames were named one by one, by the caller or by the image's selection.
    bool listed_ = false;
    hx::api::ImageData givenData_;
    hx::api::Unknown set_;
    std::optional<CHxImageLock> lock_;
};

} // namespace HXU
