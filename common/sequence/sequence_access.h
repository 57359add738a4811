#pragma once

#include "common/progress/progress_meter.h"
#include "common/sequence/frame_list.h"

namespace HXU {

/// Which frames of each image a sequence visits.
enum class SequenceMode {
    CurrentFrames,
    SelectedFrames,
    /// The current frame of the source, again and again for the selected frames of the target.
    FixedSource,
    AllFrames,
};

/// What becomes of the target when there is a source as well.
enum class TargetUse {
    Ignored,
    /// It must be the source's own image, which is then worked on in place.
    SameImage,
    /// It is walked in step with the source.
    Paired,
};

/// What the frames of a source or a target must have in common.
struct FrameRequirements {
    bool noDataObjects = false;
    bool oneImage = false;
    bool samePixelType = true;
    bool sameSize = true;
    bool sameArea = false;
};

inline constexpr FrameRequirements kAnyFrames{.samePixelType = false, .sameSize = false};

struct SequenceOptions {
    SequenceMode mode = SequenceMode::SelectedFrames;
    TargetUse targetUse = TargetUse::Ignored;
    /// Cuts the areas of source and target to the same size at every frame.
    bool alignAreas = true;
    /// Whose area of interest limits the frames; std::nullopt for whole frames.
    std::optional<AoiScope> aoi = AoiScope::WholeSet;
    bool acceptItemsWithoutImage = false;
    bool lockImages = true;
    bool mergeSameImage = false;
    FrameRequirements source = {};
    FrameRequirements target = {};
};

/// Walks the frames that the arguments of an image operation name (see CHxFrameList), and shows its
/// progress. A target without a source is the source: that is how an operator offers its own image.
///
///     CHxSequenceAccess sequence(ownImage, sourceArgument, {.mode = SequenceMode::AllFrames});
///     do {
///         Process(sequence.AccessFrameData());
///     } while (sequence.NextFrame());
class CHxSequenceAccess : public CHxProgressMeter {
public:
    static constexpr LONG kLoopFrames = -1;

    CHxSequenceAccess() = default;
    CHxSequenceAccess(const VARIANT& target, const VARIANT& source, const SequenceOptions& options);

    /// Makes the first frame current. Throws hxheImageRequired when there is none.
    void Setup(const VARIANT& target, const VARIANT& source, const SequenceOptions& options);
    /// Ends the progress levels and lets go of the images.
    void Close() noexcept;

    LONG FrameCount() const { return frameCount_; }
    LONG CurrentFrame() const { return current_; }

    /// These are false beyond the last frame.
    bool NextFrame();
    bool GoToFrame(LONG frame);

    /// These throw E_INVALIDARG before Setup and after Close.
    CHxFrameList& Source();
    hx::api::Image CurrentSourceFrame();
    /// The image of the current target frame or, without a paired target, of the source.
    hx::api::Image ResultImage();
    /// A view of the area of the current source frame, with the area of interest as its mask
    /// wherever that leaves out pixels.
    hx::api::ImageData AccessFrameData(const FrameDataRequest& request = {});

    /// Null unless a target is paired with the source.
    CHxFrameList* Target() { return target_ ? &*target_ : nullptr; }

    using CHxProgressMeter::BeginProgress;
    /// Opens a level that has `stepsPerFrame` nested ones for each frame.
    void BeginProgress(std::u16string_view title, LONG stepsPerFrame, std::u16string_view library,
                       LONG frameCount = kLoopFrames);

private:
    void ChooseLists();
    void AlignAreas();

    SequenceOptions options_;
    std::optional<CHxFrameList> source_;
    std::optional<CHxFrameList> target_;
    LONG frameCount_ = 0;
    LONG current_ = 0;
};

} // namespace HXU
