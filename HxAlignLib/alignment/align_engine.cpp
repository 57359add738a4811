/*
 * Calculate settles which kinds of motion are searched and which window is compared, then AlignAll
 * hands each frame with the one before it to the current aligner, and StoreCandidates copies what
 * it found into `results_`. The lists are relative to the previous frame, and the reference frame
 * enters when Accumulated chains the best ones. `resultsValid_` decides how they are read: Results
 * replaces lists that are not valid by the identity, while CoveringResults and ResultArray show
 * them as they stand. SetFrameTransform writes into the same lists without a calculation.
 */
#include "HxAlignLib/alignment/align_engine.h"

#include "HxAlignLib/alignment/kernels/power_of_two.h"
#include "HxAlignLib/module/messages.h"

namespace hx::align {

AlignEngine::AlignEngine(OperatorContext& context) : context_(context)
{
    // The FFT aligner is current from the start, without a call of SetAlignMethod, so it gets its
    // preset here.
    SetContext(&context);
    user_.SetOwner(this);
    fft_.SetOwner(this);
    const std::int16_t alignment = FftSettings::kAlignmentPreset;
    fft_.SetParameter(FftSettings::kPreset, &alignment);
}

bool AlignEngine::CheckResultsValid()
{
    const LONG count = FrameCount();
    // A matching size is not enough for validity: after a failed calculation the lists cover the
    // frames but the flag is false. They are then kept, so that CoveringResults can still show
    // them.
    if (count != 0 && std::size_t(count) == results_.size())
        return resultsValid_;
    resultsValid_ = false;
    results_.clear();
    return false;
}

void AlignEngine::InitResultArrays()
{
    results_.assign(std::size_t(FrameCount()), FrameResults{});
    resultsValid_ = true;
}

const std::vector<FrameResults>& AlignEngine::Results()
{
    if (!CheckResultsValid())
        InitResultArrays();
    return results_;
}

const std::vector<FrameResults>& AlignEngine::CoveringResults()
{
    // The check empties the lists when their number differs from the frame count, so emptiness
    // here means that nothing usable was left. Lists of a failed calculation are not empty and
    // pass through unchanged.
    if (!CheckResultsValid() && results_.empty())
        InitResultArrays();
    return results_;
}

const std::vector<float>* AlignEngine::ResultArray(std::int32_t id, LONG frame) const
{
    // Both bounds are needed, because the source can have changed since the lists were made and
    // this const method cannot drop them.
    if (frame < 0 || std::size_t(frame) >= results_.size() || frame >= FrameCount())
        return nullptr;
    const FrameResults& lists = results_[std::size_t(frame)];
    switch (id) {
    case kAngleList:
        return &lists.angles;
    case kScaleList:
        return &lists.scales;
    case kShiftRankList:
        return &lists.shiftRanks;
    case kAngleRankList:
        return &lists.angleRanks;
    case kScaleRankList:
        return &lists.scaleRanks;
    default:
        return nullptr;
    }
}

FrameTransforms AlignEngine::FirstCandidates()
{
    FrameTransforms first;
    // Going through Results has a side effect: lists that are not valid are overwritten by the
    // identity before they are read.
    for (const FrameResults& frame : Results()) {
        // A kind that found no candidate counts as the identity.
        first.angles.push_back(frame.angles.empty() ? 0.0f : frame.angles.front());
        first.scales.push_back(frame.scales.empty() ? 1.0f : frame.scales.front());
        first.shifts.push_back(frame.shifts.empty() ? Shift{} : frame.shifts.front());
    }
    return first;
}

FrameTransforms AlignEngine::Accumulated()
{
    return Accumulate(FirstCandidates(), referenceFrame_);
}

std::int32_t AlignEngine::SetAlignMethod(LONG method)
{
    // A refused number leaves the method, the current aligner and its settings untouched.
    if (method != LONG(AlignMethod::Fft) && method != LONG(AlignMethod::User))
        return status::kBadArgument;
    method_ = AlignMethod(method);
    current_ = method_ == AlignMethod::Fft ? static_cast<AlignAlgorithm*>(&fft_) : &user_;
    const std::int16_t preset = FftSettings::kAlignmentPreset;
    const std::int16_t ownerMode = 0;
    current_->SetParameter(FftSettings::kPreset, &preset);
    current_->SetParameter(FftSettings::kOwnerMode, &ownerMode);
    return 0;
}

HRESULT AlignEngine::SetReferenceFrame(LONG frame)
{
    // Without frames every index is refused, so the source has to be set first. Stored candidates
    // stay usable after a change, as they do not depend on the reference.
    if (frame < 0 || frame >= FrameCount())
        return E_INVALIDARG;
    referenceFrame_ = frame;
    return S_OK;
}

std::int32_t AlignEngine::SetFrameTransform(LONG frame, const std::vector<float>* angles,
                                            const std::vector<float>* scales,
                                            const std::vector<Shift>* shifts)
{
    if (frame != kAllFrames && (frame < 0 || frame >= FrameCount()))
        return status::kBadArgument;
    // Lists that are not valid are reset before the write, so the frames and kinds not given here
    // hold the identity and not remains of a failed run.
    if (!CheckResultsValid())
        InitResultArrays();
    const LONG first = frame == kAllFrames ? 0 : frame;
    const LONG last = frame == kAllFrames ? LONG(results_.size()) - 1 : frame;
    for (LONG i = first; i <= last; ++i) {
        FrameResults& target = results_[std::size_t(i)];
        // For all frames, frame i takes element i, and a shorter list leaves the later frames as
        // they are. For a single frame, say frame 3, element 0 is taken.
        const std::size_t k = frame == kAllFrames ? std::size_t(i) : 0;
        // The given value becomes the sole candidate, with rank 1, and replaces any ranked list.
        if (angles && k < angles->size())
            target.angles = {(*angles)[k]}, target.angleRanks = {1.0f};
        if (scales && k < scales->size())
            target.scales = {(*scales)[k]}, target.scaleRanks = {1.0f};
        if (shifts && k < shifts->size())
            target.shifts = {(*shifts)[k]}, target.shiftRanks = {1.0f};
    }
    return 0;
}

std::int32_t AlignEngine::GetProperty(std::int32_t id, std::int16_t& value) const
{
    if (id == kReferenceFrameProperty)
        value = std::int16_t(referenceFrame_);
    else if (id == kFrameCountProperty)
        value = std::int16_t(FrameCount());
    return 0;
}

PixelArea AlignEngine::CorrelationWindow() const
{
    const LONG width = Width();
    const LONG height = Height();
    if (!current_->NeedsPowerOfTwoWindow())
        return {0, 0, width - 1, height - 1};
    const std::int32_t cap = LargestPowerOfTwo(maxAlignSize, 0);
    const std::int32_t w = LargestPowerOfTwo(width, cap);
    const std::int32_t h = LargestPowerOfTwo(height, cap);
    // The edges are inclusive, hence the - 1 below. A 1024 x 512 window in a 1500 x 1000 frame
    // starts at 238, 244 and ends at 1261, 755.
    const LONG left = (width - w) / 2;
    const LONG top = (height - h) / 2;
    return {left, top, left + w - 1, top + h - 1};
}

std::int32_t AlignEngine::Calculate()
{
    if (!doRotation && !doScaling && !doTranslation)
        return status::kNothingToDo;
    // A switch that the current aligner does not support is dropped without an error, and that
    // kind keeps the identity.
    const bool rotation = doRotation && current_->SupportsRotation();
    const bool scaling = doScaling && current_->SupportsScaling();
    const bool translation = doTranslation && current_->SupportsTranslation();
    if (FrameCount() <= 1)
        return status::kNothingToDo;
    const PixelArea window = CorrelationWindow();
    // Frames under 2 pixels have no power-of-two window; the user's shifts need none.
    if (current_->NeedsPowerOfTwoWindow() && (window.Width() < 2 || window.Height() < 2))
        return status::kBadArgument;

    // Every refusal above returns before this line and so leaves earlier results alone. From here
    // they are gone, and each frame starts as the identity, on which AlignAll relies for the pairs
    // it skips.
    results_.assign(std::size_t(FrameCount()), FrameResults{});
    context_.StartProgress(FrameCount() - 1, 7, kTextCalculating);
    // The flag stays false while the pairs run and becomes true for code 0 alone. After a cancel
    // or a failed pair the lists found so far remain, but Results will not use them.
    resultsValid_ = false;
    current_->BeginSequence();
    const std::int32_t code = AlignAll(rotation, scaling, translation, window);
    current_->EndSequence();
    context_.ResetProgress();
    current_->FreeCaches();
    resultsValid_ = code == 0;
    return code;
}

std::int32_t AlignEngine::AlignAll(bool rotation, bool scaling, bool translation,
                                   const PixelArea& window)
{
    const auto windowOf = [&](LONG index) {
        const api::ImageData frame = GetFrame(index, true, false);
        Require(bool(frame), E_POINTER);
        // The window is counted from the frame's own corner, so it is moved by the frame's
        // position before the view is made.
        const PixelArea area = window.Moved(frame.Left(), frame.Top());
        return ViewOfSameFrame(frame, ViewMode::Read, &area);
    };
    // Infinities and NaN spread over the whole spectrum, whose correlation then finds no place;
    // the user's shifts need no samples.
    const bool correlates = current_->NeedsPowerOfTwoWindow();
    api::ImageData reference = windowOf(0);
    if (correlates && !AllFinite(reference))
        return status::kBadArgument;
    // A frame of one value shows no motion, and the rounding noise of its spectrum would pass for
    // a turn and a scale: its pairs keep the identity.
    bool referenceShows = !correlates || !OfOneValue(reference);
    for (LONG i = 1; i < FrameCount(); ++i) {
        api::ImageData current = windowOf(i);
        if (correlates && !AllFinite(current))
            return status::kBadArgument;
        const bool shows = !correlates || !OfOneValue(current);
        // A flat frame affects two pairs: if frame 2 is flat, pairs 1-2 and 2-3 are both skipped,
        // and frames 2 and 3 keep the identity.
        if (referenceShows && shows) {
            const std::int32_t code =
                current_->AlignPair(reference, current, rotation, scaling, translation, i);
            if (code != 0)
                return code;
            StoreCandidates(results_[std::size_t(i)], rotation, scaling, translation);
        }
        // Skipped pairs count as progress too, and a cancel is noticed after the pair's candidates
        // are stored.
        if (context_.StepProgress(i, -1))
            return status::kCancelled;
        // The view moves on to be the next reference, so each frame is fetched and tested once.
        reference = std::move(current);
        referenceShows = shows;
    }
    return 0;
}

void AlignEngine::StoreCandidates(FrameResults& frame, bool rotation, bool scaling,
                                  bool translation) const
{
    // The aligner holds the candidates of its last pair only, so they are copied before the next
    // one is aligned. Kinds that were not searched keep the identity with rank 1, whereas a search
    // that found nothing stores empty lists.
    const Candidates& found = current_->Results();
    if (rotation)
        frame.angles = found.angles, frame.angleRanks = found.angleRanks;
    if (scaling)
        frame.scales = found.scales, frame.scaleRanks = found.scaleRanks;
    if (translation)
        frame.shifts = found.shifts, frame.shiftRanks = found.shiftRanks;
}

} // namespace hx::align
