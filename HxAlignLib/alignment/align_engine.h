#pragma once

#include "HxAlignLib/alignment/fft_settings.h"
#include "HxAlignLib/alignment/kernels/accumulation.h"
#include "HxAlignLib/alignment/user_shifts.h"
#include "HxAlignLib/frame/frames_container.h"

namespace hx::align {

/// Each frame's candidates against the frame before it, best first; frame 0 holds the identity.
struct FrameResults {
    std::vector<float> angles{0.0f};
    std::vector<float> angleRanks{1.0f};
    std::vector<float> scales{1.0f};
    std::vector<float> scaleRanks{1.0f};
    std::vector<Shift> shifts{Shift{}};
    std::vector<float> shiftRanks{1.0f};
};

enum class AlignMethod : LONG { Fft = 1, User = 2 };

/// The engine of one alignment: it aligns each frame of its source to the one before it with the
/// chosen aligner and keeps the ranked candidates of every frame.
class AlignEngine : public FramesContainer {
public:
    explicit AlignEngine(OperatorContext& context);

    std::int32_t Calculate();

    /// Drops results that do not cover the frames of the source; whether results are valid.
    bool CheckResultsValid();
    /// Every frame the identity.
    void InitResultArrays();
    void InvalidateResults() { resultsValid_ = false; }
    /// One pair's neutral results, not valid: what a pattern search leaves.
    void ResetToOnePair()
    {
        results_.assign(1, FrameResults{});
        resultsValid_ = false;
    }
    /// Results that are not valid start from the identity.
    const std::vector<FrameResults>& Results();
    /// Results as they stand; those that do not cover the frames of the source start from the
    /// identity.
    const std::vector<FrameResults>& CoveringResults();

    /// The identifiers of a frame's candidate lists; the shifts have none.
    static constexpr std::int32_t kAngleList = 2040;
    static constexpr std::int32_t kScaleList = 2050;
    static constexpr std::int32_t kShiftRankList = 2060;
    static constexpr std::int32_t kAngleRankList = 2070;
    static constexpr std::int32_t kScaleRankList = 2080;
    /// One frame's list by its identifier, as it stands; null for another identifier or a frame
    /// that the results do not hold.
    const std::vector<float>* ResultArray(std::int32_t id, LONG frame) const;

    FrameTransforms FirstCandidates();
    /// Angles and shifts add up from the reference frame, scales multiply.
    FrameTransforms Accumulated();

    std::int32_t SetAlignMethod(LONG method);
    AlignMethod Method() const { return method_; }
    HRESULT SetReferenceFrame(LONG frame);
    LONG ReferenceFrame() const { return referenceFrame_; }
    /// One frame's transform, or every frame's for kAllFrames, from element 0 (or k) of each list
    /// that is given. -7 for another index.
    static constexpr LONG kAllFrames = -4;
    std::int32_t SetFrameTransform(LONG frame, const std::vector<float>* angles,
                                   const std::vector<float>* scales,
                                   const std::vector<Shift>* shifts);

    /// The generic properties that the engine answers for its aligners: the reference frame (150)
    /// and the frame count (170), each as 16 bits; another id leaves `value`. Always 0.
    static constexpr std::int32_t kReferenceFrameProperty = 150;
    static constexpr std::int32_t kFrameCountProperty = 170;
    std::int32_t GetProperty(std::int32_t id, std::int16_t& value) const;

    /// The centred power-of-two window that the FFT aligner correlates.
    PixelArea CorrelationWindow() const;

    AlignAlgorithm& Current() { return *current_; }
    UserShiftAlgorithm& User() { return user_; }
    FftAlgorithm& Fft() { return fft_; }
    OperatorContext& Context() { return context_; }

    bool doTranslation = true;
    bool doScaling = true;
    bool doRotation = true;
    bool trimBorders = false;
    bool expandBorders = false;
    LONG maxAlignSize = 1024;

private:
    std::int32_t AlignAll(bool rotation, bool scaling, bool translation, const PixelArea& window);
    void StoreCandidates(FrameResults& frame, bool rotation, bool scaling, bool translation) const;

    OperatorContext& context_;
    UserShiftAlgorithm user_;
    FftAlgorithm fft_{context_};
    AlignAlgorithm* current_ = &fft_;
    AlignMethod method_ = AlignMethod::Fft;
    LONG referenceFrame_ = -1;
    bool resultsValid_ = false;
    std::vector<FrameResults> results_;
};

} // namespace hx::align
