#pragma once

#include "HxAlignLib/frame/frames_container.h"
#include "HxAlignLib/frame/operator_context.h"
#include "interfaces/host/image.h"

#include <cstdint>
#include <vector>

namespace hx::align {

/// The settings of extended focus that a run reads.
struct FocusSettings {
    std::int32_t focusType = 0; ///< hxExtendedFocusType
    std::int32_t prefilter = 0; ///< hxefPreFilterType
    bool normalizeIllumination = false;
    double varianceFraction = 0.5;
    std::int32_t topoFilterSize = 3;
    bool generateTopoImage = false;
};

/// A frame's working image with the factor that evened out its illumination (1 when none did).
struct OneImage {
    api::Image image;
    double factor = 1.0;
};

/// Turns a focus stack into a composite in which every pixel comes from its sharpest frame, a
/// topography of the chosen frame numbers and the frame that is sharpest over most of the image.
/// Frame numbers are the container's.
class FocusEngine {
public:
    FocusEngine(FramesContainer& frames, OperatorContext& context)
        : frames_(frames), context_(context)
    {
    }

    FocusSettings settings;

    /// One run. A best-frame run chooses the frame and, unless `indexOnly`, makes the composite a
    /// copy of it. Throws what fails, kCancelledByUser when the user stops it; the results then
    /// stay stale.
    void Compute(bool bestFrameOnly, bool indexOnly);

    /// Lets go of every result and working image.
    void Reset();

    bool ResultsStale() const { return stale_; }
    void MarkStale() { stale_ = true; }

    api::Image& Composite() { return composite_; }
    api::Image& Topography() { return topography_; }
    const api::Image& FocusImage() const { return focus_; }
    float LowFocusThreshold() const { return threshold_; }
    /// -1 when the run chose none.
    std::int32_t BestFrame() const { return bestFrame_; }

private:
    void CombineFrames();
    void Preprocess();
    api::Image Prefiltered(api::Image work) const;
    void AccumulateFocus();
    void ThresholdLowFocus();
    void FindBestFrame();
    void FillLowFocus();
    void BuildComposite();
    api::ImageData FrameView(LONG k) const;
    api::Image CopyOfFrame(LONG k) const;
    void Step(LONG stage, LONG position) const;

    FramesContainer& frames_;
    OperatorContext& context_;
    bool bestFrameOnly_ = false;
    bool stale_ = true;
    std::vector<OneImage> processed_;
    std::vector<OneImage> normalized_;
    api::Image focus_;
    api::Image topography_;
    api::Image composite_;
    float threshold_ = 0.0f;
    std::int32_t bestFrame_ = -1;
};

} // namespace hx::align
