#pragma once

#include "HxRegionLib/segmentation/shared_mask.h"
#include "HxRegionLib/segmentation/tag_links.h"
#include "platform/base/flags.h"

#include <functional>

namespace hx::region {

// The settable hxControlStatusFlags3D that have no published name.
inline constexpr auto kLeaveProgressOptions = static_cast<hxControlStatusFlags3D>(0x2000);
inline constexpr auto kRenumberSelectedLabels = static_cast<hxControlStatusFlags3D>(0x4000);
inline constexpr auto kSelectorIsValueTable = static_cast<hxControlStatusFlags3D>(0x8000);

/// What a frame of a stack is made from.
struct FrameMask {
    std::shared_ptr<SharedMask> mask;
    /// Passes a change of the mask on to what the mask was made from, if anything.
    std::function<void(const CHxScanList&)> writeBack = {};
    /// The mask only keeps a place in the stack, and its bounds mean nothing.
    bool isPlaceholder = false;
};

/// One frame of a stack.
struct CLabel3DFrame {
    /// Unless the masks are kept, it is let go of as soon as the links are known.
    FrameMask source;
    int32_t tagCount = 0;
    /// Only with hxcsf3dGetBoundsAndAreas.
    FeatureStats stats;
    /// To the next frame. The last frame has none.
    std::vector<TagLink> links;
    bool linked = false;
    /// Per tag; 0 for none.
    std::vector<int32_t> labels;

    /// Throws hxheWrongState if the mask has been edited so that the tables no longer fit it.
    const CHxScanList& Mask() const;
    int32_t LabelledTagCount() const;
};

/// Gives one label to every chain of linked blobs in a stack of masks.
class Label3DWorkspace {
public:
    struct FrameRange {
        int32_t first;
        int32_t last;
    };

    /// Empties the stack. Of the control flags only hxcsf3dKeepScanLists changes.
    void Initialize(hxRequiredOverlap requiredOverlap, bool keepMasks);
    /// Empties the stack, which then takes no frames until it is initialized.
    void Reset();

    /// Returns the index of the frame.
    int32_t AppendFrame(FrameMask source);
    void ReplaceFrame(int32_t index, FrameMask source);
    /// With too few frames it does nothing, and there are no results.
    void DoLabeling();

    /// Brings the results up to date after holes have been filled in the masks.
    void FollowFilledMasks();

    hxRequiredOverlap RequiredOverlap() const { return requiredOverlap_; }
    hxControlStatusFlags3D Status() const;
    hxControlStatusFlags3D ControlFlags() const { return controlFlags_; }
    bool Has(hxControlStatusFlags3D control) const { return HasAny(controlFlags_, control); }
    /// Throws E_INVALIDARG for a change that is not allowed at this stage.
    void SetControlFlags(hxControlStatusFlags3D mask, hxControlStatusFlags3D flags);
    void SetUserCancelled(bool cancelled) { userCancelled_ = cancelled; }

    /// 0 without results.
    int32_t LabelCount() const { return int32_t(frameRanges_.size()); }

    // The rest need results, and throw hxheWrongState without them.

    void RequireResults() const;
    /// Throws E_INVALIDARG unless the masks are kept.
    void RequireMasks() const;
    std::span<const CLabel3DFrame> Frames() const;
    const CLabel3DFrame& Frame(int32_t index) const;
    /// Per label, from label 1.
    std::span<const FrameRange> FrameRanges() const;
    /// Per label, over all frames. It needs hxcsf3dGetBoundsAndAreas too.
    const FeatureStats& ComputeBoundsAndAreas();

private:
    CLabel3DFrame MakeFrame(FrameMask source) const;
    FeatureStats StatsOf(const CHxScanList& mask) const;
    void Link(CLabel3DFrame& frame, const CLabel3DFrame& next) const;
    void AssignLabels();
    void DropResults();

    hxRequiredOverlap requiredOverlap_ = hxroUnknown;
    hxControlStatusFlags3D controlFlags_ = hxcsf3dNone;
    std::vector<CLabel3DFrame> frames_;
    bool hasResults_ = false;
    bool userCancelled_ = false;
    std::vector<FrameRange> frameRanges_;
    std::optional<FeatureStats> labelStats_;
};

} // namespace hx::region
