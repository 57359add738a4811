#pragma once

#include "HxAlignLib/alignment/align_algorithm.h"
#include "HxAlignLib/alignment/fft_correlation.h"
#include "HxAlignLib/alignment/kernels/log_polar.h"
#include "HxAlignLib/alignment/kernels/plane.h"
#include "HxAlignLib/alignment/resample_image.h"

#include "interfaces/host/image.h"
#include <optional>

namespace hx::align {

/// The numbered settings of the FFT aligner, and the two presets that its owners choose: alignment
/// of frames, and tiling, which pads the pair, normalises the overlap and fixes the peak search.
class FftSettings {
public:
    enum Parameter : std::int16_t {
        kCorrelationMethod = 1,
        kAngles = 2,
        kScales = 3,
        kInnerRadius = 4,
        kPreset = 30050,
        kOwnerMode = 30060,
        kPeakThreshold = 30061,
        kPeakFilter = 30062,
        kPeakFilterWidth = 30063,
        kPeakFilterHeight = 30064,
    };
    enum Preset : std::int16_t { kNoPreset = 0, kAlignmentPreset = 1, kTilingPreset = 2 };

    /// Every value but the peak threshold, a double, travels as a 16-bit integer.
    std::int32_t Get(std::int16_t id, void* value) const;
    std::int32_t Set(std::int16_t id, const void* value);

    std::int16_t correlationMethod = 1;
    std::int32_t angles = 512;
    std::int32_t scales = 512;
    float innerRadius = 0.0f;
    std::int16_t preset = kNoPreset;
    std::int32_t ownerMode = 0;
    double peakThreshold = 1.0;
    bool peakFilter = false;
    std::int16_t peakFilterWidth = 3;
    std::int16_t peakFilterHeight = 3;
    bool padPair = false;
    bool normaliseOverlap = false;
    bool fixedPeakSearch = false;
};

/// The FFT aligner: rotation and scale from the log-polar magnitude spectra of the pair, then the
/// shift from their cross-correlation.
class FftAlgorithm final : public AlignAlgorithm {
public:
    explicit FftAlgorithm(OperatorContext& context) : context_(context) {}
    ~FftAlgorithm() override { ReleaseWorkImages(); }
    FftAlgorithm(const FftAlgorithm&) = delete;
    FftAlgorithm& operator=(const FftAlgorithm&) = delete;

    bool SupportsRotation() const override { return true; }
    bool SupportsScaling() const override { return true; }
    bool SupportsTranslation() const override { return true; }
    bool NeedsPowerOfTwoWindow() const override { return true; }
    void BeginSequence() override { ForgetFrames(); }
    void EndSequence() override
    {
        ForgetFrames();
        correlator_.ReleaseWorkImages();
        // A turned pair holds three transforms at once, of which the host keeps the memory of one
        // for the next: the grids' last stays for the next turned pair's second grid.
        gridCorrelator_.ReleaseWorkImages(gridsCorrelated_);
        gridsCorrelated_ = false;
    }

    /// Within one sequence the transforms of a pair's second frame serve as the next pair's first:
    /// a caller whose frames may change between pairs begins and ends a sequence around each.
    std::int32_t AlignPair(const api::ImageData& reference, const api::ImageData& image,
                           bool rotation, bool scaling, bool translation,
                           std::int32_t position) override;

    std::int32_t GetParameter(std::int16_t id, void* value) const override
    {
        return settings_.Get(id, value);
    }
    std::int32_t SetParameter(std::int16_t id, const void* value) override
    {
        return settings_.Set(id, value);
    }

    const FftSettings& Settings() const { return settings_; }
    KeptImages& Kept() { return kept_; }

    /// Keeps the transform of the second image of a pair for the pairs that follow, until called
    /// again. Only a shift search may use it: a turned or scaled second image is made anew.
    void KeepSecondTransform(bool keep) { correlator_.KeepSecondTransform(keep); }
    /// The range of the last shift correlation, minimum and maximum.
    std::pair<double, double> CorrelationRange() const { return correlationRange_; }

private:
    struct CachedWindow {
        int size;
        float inner;
        float outer;
        FloatImage quarter;
    };

    /// The log-polar grid of the second frame of the last pair, which is the first of the next.
    struct CachedGrid {
        api::Image image;
        LONG frame;
        PixelArea square;
        int angles;
        int scales;
        api::Image grid;
    };

    void ForgetFrames();
    /// The image after which kept images are named.
    api::Image NamingSource();
    /// Angle and scale candidates from the log-polar spectra of the centred squares.
    bool FindRotationAndScale(const api::ImageData& reference, const api::ImageData& image,
                              bool rotation, bool scaling);
    /// The log-polar grid of a square's windowed magnitude spectrum; with `copyFrame`, the square's
    /// samples are kept as floats in the frame copy too.
    api::Image LogPolarSpectrum(const api::ImageData& view, const PixelArea& square, int angles,
                                int scales, bool copyFrame);
    const FloatImage& RadialWindow(int size);
    /// The frame of `view` moved by `placement`, in the work image of its size and type.
    const api::Image& TurnedFrame(const api::ImageData& view, const Placement& placement);
    /// A work image for a log-polar grid, and where one goes when it is done with.
    api::Image GridImage(int angles, int scales);
    void KeepGrid(const api::Image& grid) noexcept;
    void ReleaseWorkImages() noexcept;
    bool FindShift(const api::ImageData& reference, const api::ImageData& image, bool turned);
    /// Whether the user has cancelled, at one of the six steps of a pair.
    bool Cancelled(LONG step) { return context_.StepProgress(-1, step); }

    OperatorContext& context_;
    FftSettings settings_;
    KeptImages kept_;
    Correlator correlator_{context_, kept_};
    /// The log-polar grids keep transforms of their own, made by the same host transform.
    Correlator gridCorrelator_{context_, kept_, &correlator_};
    /// Whether the grids have been correlated in the sequence in hand.
    bool gridsCorrelated_ = false;
    std::optional<CachedWindow> radialWindow_;
    /// Work images that every sample of is written before it is read, kept from one calculation to
    /// the next so that none pays again for its memory: the windowed square whose spectrum is
    /// taken, the grids that no pair holds, the turned frame and the copy of the first frame. The
    /// turned frame is never the first image of a correlation, whose kept transform alone is taken
    /// again; the searches that take second images again turn nothing.
    api::Image windowed_;
    std::vector<api::Image> spareGrids_;
    api::Image turned_;
    /// The first frame of the pair in hand as floats, where `referenceCopied_` says so.
    api::Image frameCopy_;
    bool referenceCopied_ = false;
    /// Where the log-polar grid reads the spectrum, for the size of the last pair.
    std::optional<LogPolarSampler> logPolar_;
    std::optional<CachedGrid> lastGrid_;
    std::pair<double, double> correlationRange_{0.0, 0.0};
};

} // namespace hx::align
