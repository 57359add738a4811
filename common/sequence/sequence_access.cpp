#include "common/sequence/sequence_access.h"

#include "interfaces/host/errors.h"
#include "interfaces/host/pixel_type.h"
#include "platform/base/numeric.h"

namespace HXU {

namespace api = hx::api;

namespace {

DefaultFrames SourceFrames(SequenceMode mode)
{
    if (mode == SequenceMode::AllFrames)
        return DefaultFrames::AllFrames;
    return mode == SequenceMode::SelectedFrames ? DefaultFrames::AsImageSays
                                                : DefaultFrames::CurrentFrame;
}

DefaultFrames TargetFrames(SequenceMode mode)
{
    return SourceFrames(mode == SequenceMode::FixedSource ? SequenceMode::SelectedFrames : mode);
}

/// Whether `alike(first, entry)` holds for every entry that has an image.
bool AllAlike(const CHxFrameList& list, bool (*alike)(const FrameEntry&, const FrameEntry&))
{
    const FrameEntry* first = nullptr;
    for (const auto& entry : list.Entries()) {
        if (!entry->Image())
            continue;
        if (!first)
            first = entry.get();
        else if (!alike(*first, *entry))
            return false;
    }
    return true;
}

bool SameImage(const FrameEntry& a, const FrameEntry& b)
{
    return a.Image() == b.Image();
}

bool SamePixelType(const FrameEntry& a, const FrameEntry& b)
{
    return a.PixelType().Equals(b.PixelType());
}

bool SameSize(const FrameEntry& a, const FrameEntry& b)
{
    return a.Area().Width() == b.Area().Width() && a.Area().Height() == b.Area().Height();
}

bool SameArea(const FrameEntry& a, const FrameEntry& b)
{
    return a.Area() == b.Area();
}

void CheckRequirements(const CHxFrameList& list, const FrameRequirements& required)
{
    using hx::Require;
    Require(!required.noDataObjects ||
                std::ranges::none_of(list.Entries(), &FrameEntry::IsDataObject),
            hxheImageDataRefused);
    Require(!required.oneImage || AllAlike(list, SameImage), hxheSeveralImages);
    Require(!required.samePixelType || AllAlike(list, SamePixelType), hxhePixelTypesDiffer);
    Require(!required.sameSize || AllAlike(list, SameSize), hxheSizesDiffer);
    Require(!required.sameArea || AllAlike(list, SameArea), hxheAreasDiffer);
}

/// Nothing when the items name no frame.
std::optional<CHxFrameList> BuildList(const VARIANT& items, const SequenceOptions& options,
                                      DefaultFrames frames, const FrameRequirements& required)
{
    CHxFrameList list(items, {.entries = {.defaultFrames = frames, .aoi = options.aoi},
                              .acceptItemsWithoutImage = options.acceptItemsWithoutImage,
                              .lockImages = options.lockImages,
                              .mergeSameImage = options.mergeSameImage});
    CheckRequirements(list, required);
    if (list.FrameCount() == 0)
        return std::nullopt;
    return list;
}

} // namespace

CHxSequenceAccess::CHxSequenceAccess(const VARIANT& target, const VARIANT& source,
                                     const SequenceOptions& options)
{
    Setup(target, source, options);
}

void CHxSequenceAccess::Setup(const VARIANT& target, const VARIANT& source,
                              const SequenceOptions& options)
{
    Close();
    options_ = options;
    source_ = BuildList(source, options, SourceFrames(options.mode), options.source);
    target_ = BuildList(target, options, TargetFrames(options.mode), options.target);
    ChooseLists();

    if (source_->IsSingleFrame() && options.mode != SequenceMode::CurrentFrames)
        options_.mode = SequenceMode::FixedSource;
    frameCount_ = source_->FrameCount();
    if (target_ && options_.mode == SequenceMode::FixedSource)
        frameCount_ = target_->FrameCount();
    else if (target_)
        frameCount_ = std::min(frameCount_, target_->FrameCount());

    SetProgressObjectToObject(CurrentSourceFrame().Get());
    GoToFrame(0);
}

void CHxSequenceAccess::ChooseLists()
{
    hx::Require(source_ || target_, hxheImageRequired);
    if (!source_)
        source_.swap(target_);
    if (target_ && options_.targetUse == TargetUse::SameImage) {
        hx::Require(target_->CurrentEntry().Image() == CurrentSourceFrame(), E_INVALIDARG,
                    "The operation works in place, and the source is another image.");
    }
    if (options_.targetUse != TargetUse::Paired)
        target_.reset();
}

void CHxSequenceAccess::Close() noexcept
{
    Unwind();
    source_.reset();
    target_.reset();
    frameCount_ = 0;
    current_ = 0;
}

bool CHxSequenceAccess::NextFrame()
{
    if (GoToFrame(current_ + 1))
        return true;
    current_ = frameCount_;
    return false;
}

bool CHxSequenceAccess::GoToFrame(LONG frame)
{
    if (frame < 0 || frame >= frameCount_)
        return false;
    current_ = frame;
    if (options_.mode != SequenceMode::FixedSource)
        source_->SelectFrame(frame);
    if (target_) {
        target_->SelectFrame(frame);
        if (options_.alignAreas)
            AlignAreas();
    }
    return true;
}

void CHxSequenceAccess::AlignAreas()
{
    FrameEntry& source = source_->CurrentEntry();
    FrameEntry& target = target_->CurrentEntry();
    if (!source.Image() || !target.Image())
        return;

    const auto width = LONG(std::min(source.Area().Width(), target.Area().Width()));
    const auto height = LONG(std::min(source.Area().Height(), target.Area().Height()));
    hx::Require(width > 0 && height > 0, hxheNoOverlap);
    for (FrameEntry* entry : {&source, &target}) {
        const tCHxRect<LONG> area = entry->Area();
        entry->SetArea({area.left, area.top, area.left + width - 1, area.top + height - 1});
    }
}

CHxFrameList& CHxSequenceAccess::Source()
{
    hx::Require(source_, E_INVALIDARG);
    return *source_;
}

api::Image CHxSequenceAccess::CurrentSourceFrame()
{
    return Source().CurrentEntry().Image();
}

api::Image CHxSequenceAccess::ResultImage()
{
    return target_ ? target_->CurrentEntry().Image() : CurrentSourceFrame();
}

api::ImageData CHxSequenceAccess::AccessFrameData(const FrameDataRequest& request)
{
    return Source().CurrentEntry().AccessFrameData(Source().CurrentPosition(), request);
}

void CHxSequenceAccess::BeginProgress(std::u16string_view title, LONG stepsPerFrame,
                                      std::u16string_view library, LONG frameCount)
{
    BeginProgress(title, library);
    SetPassCount(
        hx::CheckedProduct<LONG>(stepsPerFrame, frameCount < 0 ? frameCount_ : frameCount));
}

} // namespace HXU
