/*
 * Runs a focus stack through the stages that yield a composite, a topography and the number of the
 * sharpest frame. Run either lets the host combine grey frames by maximum or minimum, or makes one
 * grey working image per frame in processed_ and accumulates these into focus_ and topography_.
 * For local contrast, a threshold taken from focus_ then decides which pixels count as sharp, and
 * the composite is copied together by the frame numbers in the topography. The order is fixed,
 * since each stage reads what earlier ones left in the members.
 */
#include "HxAlignLib/extendedfocus/focus_engine.h"

#include "HxAlignLib/alignment/aligned_image.h"
#include "HxAlignLib/extendedfocus/kernels/composite.h"
#include "HxAlignLib/extendedfocus/kernels/focus_pass.h"
#include "HxAlignLib/extendedfocus/kernels/low_focus.h"
#include "HxAlignLib/module/messages.h"
#include "interfaces/host/edges.h"
#include "interfaces/host/enhance.h"
#include "interfaces/host/histogram.h"
#include "interfaces/host/morphology.h"
#include "interfaces/host/operations.h"
#include "platform/base/error.h"

namespace hx::align {

using focus::FocusType;

namespace {

// Working images stay out of the host's list and hidden.
constexpr LONG kCreateFlags = hxicfTemporary;
constexpr LONG kHistogramBins = 1000;
// Stage numbers for Step. Run announces 3 stages to StartProgress, so a further stage has to raise
// that number as well.
constexpr LONG kPreprocessingStage = 0;
constexpr LONG kFocusStage = 1;
constexpr LONG kCompositeStage = 2;
// The help topics of a failed step of a run and of the run.
constexpr DISPID kStepHelpContext = 0x8823;
constexpr DISPID kRunHelpContext = 0x8824;

/// The variance window of a prefilter, and whether its result is dilated.
struct Window {
    LONG size;
    bool dilate;
};

// Number 0, the default setting, and any number without a case of its own get the window of 3 with
// dilation. Prefilter catches the -1 for no prefilter before it comes here.
Window WindowOf(std::int32_t type)
{
    switch (type) {
    case 1:
        return {3, false};
    case 2:
        return {5, true};
    case 3:
        return {5, false};
    case 4:
        return {7, false};
    default:
        return {3, true};
    }
}

constexpr std::int32_t kNoPrefilter = -1;

template <class Operator>
Operator HostOperator(const OperatorContext& context, std::u16string_view name)
{
    const Operator op = context.HostEngine().CreateObject(name).As<Operator>();
    Require(bool(op), E_POINTER);
    return op;
}

/// The rows of a view as bytes, one pixel being all its samples.
template <class Byte>
Plane<Byte> ByteRowsOf(const api::ImageData& view)
{
    const api::PixelType type = view.PixelType();
    const auto height = view.Height();
    std::vector<Byte*> rows(static_cast<std::size_t>(height));
    const hxDataAccess access = std::is_const_v<Byte> ? hxdaRead : hxdaWrite;
    for (LONG y = 0; y < height; ++y)
        rows[std::size_t(y)] = static_cast<Byte*>(view.RowPointer(y, access));
    // The plane holds bare row pointers, so the view must stay open while it is used. A pixel of 3
    // channels with 2 bytes each counts as 6 bytes.
    return Plane<Byte>(std::move(rows), view.Width(), type.Channels() * type.BytesPerSample());
}

api::ImageData Open(const api::Image& image, ViewMode mode)
{
    api::ImageData view = AccessImageData(image, mode, 0);
    Require(bool(view), E_POINTER);
    return view;
}

} // namespace

void FocusEngine::Reset()
{
    stale_ = true;
    composite_ = {};
    topography_ = {};
    focus_ = {};
    processed_.clear();
    normalized_.clear();
}

template <class Body>
void FocusEngine::Reported(DISPID helpContext, Body&& body)
{
    // Guarded turns an exception into an HRESULT and Check throws it again, so that the enclosing
    // level can report it too.
    if (reporter_)
        Check(reporter_->Guarded(helpContext, body));
    else
        body();
}

void FocusEngine::Step(LONG stage, LONG position) const
{
    if (context_.StepProgress(stage, position))
        Throw(kCancelledByUser);
}

void FocusEngine::Compute(bool bestFrameOnly, bool indexOnly)
{
    // Set before the run and cleared only after it, so that a throw anywhere between leaves the
    // results stale.
    stale_ = true;
    bestFrameOnly_ = bestFrameOnly;
    Reported(kRunHelpContext, [&] { Run(indexOnly); });
    processed_.clear();
    normalized_.clear();
    stale_ = false;
}

void FocusEngine::Run(bool indexOnly)
{
    Require(focus::IsKnownFocusType(settings.focusType), E_INVALIDARG);
    const auto type = FocusType(settings.focusType);
    context_.StartProgress(3, frames_.FrameCount(), kTextExtendedFocus);
    // The extreme of each channel by itself is the same as that of the frames only for grey:
    // frames of colour are compared by their luminance, and each pixel keeps one frame's colour.
    if (!bestFrameOnly_ && !settings.generateTopoImage && frames_.Channels() == 1 &&
        (type == FocusType::MaxIntensity || type == FocusType::MinIntensity)) {
        CombineFrames();
    } else {
        Reported(kStepHelpContext, [&] { Preprocess(); });
        // Made after Preprocess, so that scaled copies exist by then. Starting from frame 0 gives
        // the composite its size and type, and a value for each pixel whose topography names no
        // valid frame.
        if (!bestFrameOnly_)
            composite_ = CopyOfFrame(0);
        // The composite needs the frame numbers even when no topography was asked for; only a
        // best-frame run can do without them.
        if (!bestFrameOnly_ || settings.generateTopoImage)
            topography_ = NewHostImage(context_.HostEngine(), frames_.Width(), frames_.Height(),
                                       hxptGrayFloat, kCreateFlags);
        Reported(kStepHelpContext, [&] { AccumulateFocus(); });
        if (bestFrameOnly_ && !indexOnly && bestFrame_ >= 0)
            composite_ = CopyOfFrame(bestFrame_);
    }
    context_.ResetProgress();
}

void FocusEngine::CombineFrames()
{
    composite_ = CopyOfFrame(0);
    const auto ops = HostOperator<api::Operations2>(context_, u"HxOperations");
    const bool maximum = FocusType(settings.focusType) == FocusType::MaxIntensity;
    // Each call leaves its result in composite_, which already holds frame 0, so the loop starts
    // at 1.
    for (LONG i = 1; i < frames_.FrameCount(); ++i) {
        const api::ImageData frame = frames_.GetFrame(i, true, false);
        Require(bool(frame), E_POINTER);
        if (maximum)
            ops.Maximum(Variant(frame), Variant(composite_));
        else
            ops.Minimum(Variant(frame), Variant(composite_));
    }
}

void FocusEngine::Preprocess()
{
    processed_.clear();
    normalized_.clear();
    const auto ops = HostOperator<api::Operations2>(context_, u"HxOperations");
    api::Histogram histogram;
    if (settings.normalizeIllumination)
        histogram = HostOperator<api::Histogram>(context_, u"HxHistogram");
    const auto prefilter = Prefilter();
    Step(kPreprocessingStage, 0);
    double reference = 0.0;
    for (LONG i = 0; i < frames_.FrameCount(); ++i) {
        Step(-1, i);
        const api::ImageData frame = frames_.GetFrame(i, true, false);
        Require(bool(frame), E_POINTER);
        api::Image work = ConvertImageData(frame, hxptGrayFloat);
        Require(bool(work), E_POINTER);
        double factor = 1.0;
        if (settings.normalizeIllumination) {
            const double mean = histogram.Mean(0, Variant(work));
            if (i == 0)
                reference = mean;
            // Frame 0 sets the brightness for the others: with a mean of 120 there and 80 here,
            // the factor is 1.5. A mean of 0 on either side leaves the factor at 1 and avoids
            // dividing by zero.
            if (mean != 0.0 && reference != 0.0)
                factor = reference / mean;
            api::Image copy;
            if (factor != 1.0) {
                copy = frame.CopyToImage(Variant(frames_.CompatibleType()), kCreateFlags);
                ops.Multiply(factor, Variant(copy));
                // Scaled once only: the variance of the prefilter then grows by the factor's
                // square, as the intensities' does.
                ops.Multiply(factor, Variant(work));
            }
            // Added even when the copy is empty, so that the index stays the frame number;
            // FrameView then falls back on the container's frame.
            normalized_.push_back({copy, factor});
        }
        processed_.push_back({prefilter(std::move(work)), factor});
    }
}

std::function<api::Image(api::Image)> FocusEngine::Prefilter() const
{
    if (FocusType(settings.focusType) != FocusType::LocalContrast ||
        settings.prefilter == kNoPrefilter)
        return [](api::Image work) { return work; };
    const Window window = WindowOf(settings.prefilter);
    const auto edges = HostOperator<api::Edges>(context_, u"HxEdges");
    api::Morpho morpho;
    if (window.dilate)
        morpho = HostOperator<api::Morpho>(context_, u"HxMorpho");
    // Captured by value, because Preprocess calls the function after this method has returned. The
    // operators work in place on the image passed in, and an empty morpho means no dilation.
    return [=](api::Image work) {
        edges.LocalVariance(window.size, window.size, Variant(work));
        if (morpho)
            morpho.Dilate(1, 4, Variant(work));
        return work;
    };
}

void FocusEngine::AccumulateFocus()
{
    Require(!processed_.empty(), E_INVALIDARG);
    const auto type = FocusType(settings.focusType);
    const auto n = std::int32_t(processed_.size());
    threshold_ = 0.0f;
    bestFrame_ = -1;
    {
        // A duplicate, because the pass writes into it while frame 0's own working image is still
        // read in later rounds. It already stands for frame 0, so the loop below begins at 1.
        auto [focusView, focusImage] =
            DuplicateImageArea(processed_[0].image, ViewMode::Write, nullptr, 0);
        focus_ = focusImage;
        api::ImageData topoView;
        if (topography_)
            topoView = Open(topography_, ViewMode::Write);
        focus::FocusPass pass(type, RowsOf<float>(focusView),
                              topoView ? RowsOf<float>(topoView) : FloatPlane());
        Step(kFocusStage, 0);
        for (std::int32_t k = 1; k < n; ++k) {
            Step(-1, k);
            const api::ImageData frame = Open(processed_[std::size_t(k)].image, ViewMode::Read);
            pass.Add(RowsOf<const float>(frame), k);
        }
        pass.Finish(n);
        // The writing view is given up before the host's operators change focus_. From here on the
        // pass gets the focus rows through the argument of TakeClosest.
        focusView = {};
        if (focus::IsEdgeType(type)) {
            HostOperator<api::Operations2>(context_, u"HxOperations")
                .Divide(double(n), Variant(focus_));
            HostOperator<api::Enhance>(context_, u"HxEnhance")
                .LowPass(1, focus::EdgeWindowSize(type), 100, Variant(focus_));
            // The smoothed image exists only once all frames were added, so edge types need a
            // second round over them, which starts again at 0.
            const api::ImageData mean = Open(focus_, ViewMode::Read);
            for (std::int32_t k = 0; k < n; ++k) {
                const api::ImageData frame = Open(processed_[std::size_t(k)].image, ViewMode::Read);
                pass.TakeClosest(RowsOf<const float>(frame), RowsOf<const float>(mean), k);
            }
        }
    }
    // With a fraction of 0 nothing is thresholded and bestFrame_ stays -1. A best-frame run
    // without topography has nothing to fill and only counts, while FillLowFocus both fills and
    // chooses.
    if (type == FocusType::LocalContrast && settings.varianceFraction > 0.0) {
        ThresholdLowFocus();
        if (bestFrameOnly_ && !settings.generateTopoImage)
            FindBestFrame();
        else
            Reported(kStepHelpContext, [&] { FillLowFocus(); });
    }
    // Comes after the filling, whose frame numbers it copies by, and before the smoothing, so that
    // the median changes the topography handed out but not the choice of pixels.
    if (!bestFrameOnly_)
        Reported(kStepHelpContext, [&] { BuildComposite(); });
    if (settings.generateTopoImage && settings.topoFilterSize > 0)
        Reported(kStepHelpContext, [&] { SmoothTopography(); });
}

void FocusEngine::SmoothTopography()
{
    HostOperator<api::Enhance>(context_, u"HxEnhance")
        .Median(1, settings.topoFilterSize, 100, Variant(topography_));
}

void FocusEngine::ThresholdLowFocus()
{
    const auto histogram = HostOperator<api::Histogram>(context_, u"HxHistogram");
    histogram.SetBinCount(kHistogramBins);
    const LONG bins = histogram.BinCount();
    std::vector<std::int32_t> populations;
    std::vector<double> edges;
    for (LONG b = 0; b < bins; ++b) {
        populations.push_back(histogram.BinPopulation(b, 0, Variant(focus_)));
        edges.push_back(histogram.BinValue(b, Variant(focus_)));
    }
    // Widened before multiplying: 50000 by 50000 pixels make 2500000000, more than a signed 32-bit
    // number can hold.
    const std::int64_t pixels = std::int64_t(frames_.Width()) * frames_.Height();
    threshold_ = focus::LowFocusThreshold(populations, edges, pixels, settings.varianceFraction);
}

void FocusEngine::FindBestFrame()
{
    focus::BestFrameChoice best;
    for (std::size_t k = 0; k < processed_.size(); ++k) {
        const api::ImageData frame = Open(processed_[k].image, ViewMode::Read);
        best.Offer(std::int32_t(k), focus::CountInFocus(RowsOf<const float>(frame), threshold_));
    }
    bestFrame_ = best.Frame();
}

void FocusEngine::FillLowFocus()
{
    const api::ImageData bestFocus = Open(focus_, ViewMode::Read);
    focus::NearestFocusFill fill(RowsOf<const float>(bestFocus), threshold_);
    focus::BestFrameChoice best;
    for (std::size_t k = 0; k < processed_.size(); ++k) {
        const api::ImageData frame = Open(processed_[k].image, ViewMode::Read);
        // The number that Add returns for a frame is what the choice of the best frame goes by, so
        // one round serves both filling and choosing.
        best.Offer(std::int32_t(k), fill.Add(RowsOf<const float>(frame), std::int32_t(k)));
    }
    // Every run that fills the low-focus pixels makes a topography.
    const api::ImageData topoView = Open(topography_, ViewMode::Write);
    fill.Fill(RowsOf<float>(topoView));
    bestFrame_ = best.Frame();
}

void FocusEngine::BuildComposite()
{
    Require(!processed_.empty(), E_INVALIDARG);
    Step(kCompositeStage, 0);
    const api::ImageData topoView = Open(topography_, ViewMode::Read);
    const api::ImageData compositeView = Open(composite_, ViewMode::Write);
    // All frames at once, so that each pixel is looked at once.
    std::vector<api::ImageData> views;
    // These planes hold bare row pointers, so views keeps every frame open until the copying is
    // done.
    std::vector<Plane<const std::uint8_t>> frames;
    for (LONG k = 0; k < LONG(processed_.size()); ++k) {
        Step(-1, k);
        views.push_back(FrameView(k));
        frames.push_back(ByteRowsOf<const std::uint8_t>(views.back()));
    }
    focus::CopyChosenPixels(RowsOf<const float>(topoView), frames,
                            ByteRowsOf<std::uint8_t>(compositeView));
}

api::ImageData FocusEngine::FrameView(LONG k) const
{
    const auto i = std::size_t(k);
    // Frame 0 has factor 1 and no scaled copy. Without normalizing, normalized_ is empty and the
    // size test sends every frame to the container.
    if (i < normalized_.size() && normalized_[i].factor != 1.0 && normalized_[i].image)
        return Open(normalized_[i].image, ViewMode::Read);
    const api::ImageData frame = frames_.GetFrame(k, true, false);
    Require(bool(frame), E_POINTER);
    return frame;
}

// Uses the same type as the scaled copies of Preprocess, so that both agree in bytes per pixel,
// which CopyChosenPixels relies on.
api::Image FocusEngine::CopyOfFrame(LONG k) const
{
    const api::Image copy =
        FrameView(k).CopyToImage(Variant(frames_.CompatibleType()), kCreateFlags);
    Require(bool(copy), E_POINTER);
    return copy;
}

} // namespace hx::align
