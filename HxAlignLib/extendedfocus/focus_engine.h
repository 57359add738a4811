#pragma once

#include "HxAlignLib/frame/frames_container.h"
#include "HxAlignLib/frame/operator_context.h"
#include "common/errors/support_error_info.h"
#include "interfaces/host/image.h"

#include <cstdint>
#include <functional>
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
///
/// With a reporter, a failed step of a run is reported where it happened and then for the run as
/// a whole, before the caller reports it last; the host's log so shows where the run stopped.
class FocusEngine {
public:
    FocusEngine(FramesContainer& frames, OperatorContext& context,
                HXU::CHxSupportErrorInfoImpl* reporter = nullptr)
        : frames_(frames), context_(context), reporter_(reporter)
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
    template <class Body>
    void Reported(DISPID helpContext, Body&& body);
    void Run(bool indexOnly);
    void CombineFrames();
    void Preprocess();
    /// What makes a frame's focus measure of its working copy, with the operators fetched once.
    std::function<api::Image(api::Image)> Prefilter() const;
    void AccumulateFocus();
    void ThresholdLowFocus();
    void FindBestFrame();
    void FillLowFocus();
    void BuildComposite();
    void SmoothTopography();
    api::ImageData FrameView(LONG k) const;
    api::Image CopyOfFrame(LONG k) const;
    void Step(LONG stage, LONG position) const;

    FramesContainer& frames_;
    OperatorContext& context_;
    HXU::CHxSupportErrorInfoImpl* reporter_;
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
