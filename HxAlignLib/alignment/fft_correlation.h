#pragma once

#include "HxAlignLib/alignment/align_algorithm.h"
#include "HxAlignLib/alignment/kept_images.h"
#include "HxAlignLib/frame/image_views.h"
#include "HxAlignLib/frame/operator_context.h"
#include "interfaces/HxRegionLib/features.h"
#include "interfaces/HxRegionLib/measure.h"
#include "interfaces/HxRegionLib/threshold.h"
#include "interfaces/host/fft.h"

#include <optional>

namespace hx::align {

/// How one correlation is made and searched.
struct CorrelationRequest {
    std::int16_t method = 1;
    bool padX = false;
    bool padY = false;
    bool normaliseOverlap = false;
    double threshold = 1.0;
    bool filterPeaks = false;
    std::int16_t filterWidth = 3;
    std::int16_t filterHeight = 3;
    /// Leaves out the product of the two means, which frames far from 0 make so large that single
    /// precision keeps nothing of the rest; the correlation then lacks a constant.
    bool withoutMeans = false;
};

/// The candidates of one correlation, best first, or nothing when the kept images end it.
struct CorrelationPeaks {
    std::vector<Shift> shifts;
    std::vector<float> ranks;
    bool stopped = false;
    /// The range of the correlation in which the peaks were found.
    double lowest = 0.0;
    double highest = 0.0;
};

/// Correlates float work images through the host's transforms and finds the peaks through the
/// region library: the points of the correlation above the threshold, ranked by the correlation
/// there.
class Correlator {
public:
    /// With `transformsOf`, the transforms are made by the host's transform of that correlator,
    /// whose tables and working memory then serve both: one set stays in the processor's caches
    /// where two would push each other out.
    Correlator(OperatorContext& context, KeptImages& kept, Correlator* transformsOf = nullptr)
        : context_(context), kept_(kept), transformsOf_(transformsOf)
    {
    }

    /// Correlates two one-channel views of one size, of any type, into a new float image: neither
    /// view is written. A peak at shift s means that pixel p of the second shows p + s of the
    /// first.
    CorrelationPeaks Correlate(const api::ImageData& first, const api::ImageData& second,
                               const CorrelationRequest& request, const api::Image& namingSource);

    ~Correlator();
    Correlator(const Correlator&) = delete;
    Correlator& operator=(const Correlator&) = delete;

    /// Forgets the transform kept from the last pair, at the end of a sequence. It is closed after
    /// the next pair's first transform is made, or when the work images are released.
    void ForgetSpectrum();
    /// Closes the work image that serves pair after pair, when no more pairs follow. With
    /// `keepForgotten`, the transform forgotten last stays until the first transform of the next
    /// correlation is made, as within a sequence, and leaves its memory to the second.
    void ReleaseWorkImages(bool keepForgotten = false) noexcept;
    /// While kept, the transform of the second source serves every later correlation with that
    /// source, across sequences: a pattern searched in many frames is transformed once.
    void KeepSecondTransform(bool keep);

    /// A new float image of the engine, black.
    api::Image WorkImage(LONG width, LONG height) const;
    /// A float copy of an area of a frame.
    api::Image FloatCopy(const api::ImageData& view, const PixelArea& area) const;
    api::FFT& Transform();

private:
    /// Where a transform came from: an area of a frame, padded or not.
    struct SourceKey {
        api::Image image;
        LONG frame;
        PixelArea area;
        bool padX;
        bool padY;
        bool Matches(const SourceKey& other) const;
    };
    struct Spectrum {
        SourceKey source;
        api::Image transform;
    };

    /// The image that the correlation of a pair of this size goes into.
    const api::Image& CorrelationTarget(LONG width, LONG height);
    /// A float copy of the view in the top left corner of black: the image kept for that image of
    /// pairs of the view's size, whose black stays black since only the corner is ever written.
    api::Image Padded(const api::ImageData& view, bool padX, bool padY, bool second);
    /// What a transform is made of: an image as it stands, or the luminance of a view of colour,
    /// which is made only when its transform is not kept already.
    struct Source {
        Variant image;
        const api::ImageData* colour = nullptr;
    };
    /// The source as an image of one channel.
    Variant Transformable(const Source& source);
    /// The correlation of the two sources goes into `target`, its zero shift in the corner. The
    /// transform of the second is kept: in a sequence the second frame of one pair is the first of
    /// the next.
    void CrossCorrelate(const Source& first, const Source& second, const SourceKey& firstKey,
                        const SourceKey& secondKey, const api::Image& target,
                        const CorrelationRequest& request);
    /// Moves the kept transform to the forgotten one.
    void ForgetTransform() noexcept;
    void CloseForgotten() noexcept;
    /// Whether the images that the user asked to see end the correlation here.
    bool Keep(const api::Image& image, LONG kind, LONG suffixId, const api::Image& namingSource);
    /// The peaks of the correlation, whose lowest and highest samples are `range`.
    CorrelationPeaks FindPeaks(const api::Image& correlation, const CorrelationRequest& request,
                               std::pair<double, double> range);
    /// The members of a correlation image that its peaks are found through, looked up once for
    /// the image that serves pair after pair.
    struct PeakSearch {
        api::Image correlation;
        api::Points points;
        api::Threshold threshold;
        /// The density of each point, looked up once there are points.
        api::Measure density;
    };
    PeakSearch& PeakSearchOf(const api::Image& correlation);

    OperatorContext& context_;
    KeptImages& kept_;
    Correlator* transformsOf_;
    api::FFT fft_;
    std::optional<Spectrum> spectrum_;
    /// A transform forgotten but not yet closed.
    api::Image forgotten_;
    bool keepSecond_ = false;
    std::optional<Spectrum> second_;
    struct PaddedImage {
        LONG width;
        LONG height;
        bool padX;
        bool padY;
        api::Image image;
    };
    /// The first and the second image of a pair, padded.
    std::optional<PaddedImage> padded_[2];
    /// The luminance of a frame of colour, kept through a sequence for the next frame.
    api::Image luminance_;
    /// The target of the correlations, kept for the next pair of its size, across sequences: the
    /// inverse writes each of its samples.
    api::Image correlation_;
    std::optional<PeakSearch> peakSearch_;
};

/// Scales a correlation of zero-padded images up by the inverse of the overlap at each shift, where
/// the overlap is at least a tenth, and gives the lowest and highest of the scaled samples.
std::pair<double, double> NormaliseOverlap(const FloatPlane& correlation, bool padX, bool padY);

/// Whether CentreAndNormaliseOverlap() takes a correlation of this size: an even height, and a
/// width of whole groups of lanes in each half.
bool CentresInOnePass(int width, int height);
/// Exchanges the quadrants of a correlation diagonally, which moves its zero shift from the corner
/// to the centre, and scales it as NormaliseOverlap() does, in one pass over the samples: the same
/// samples, and the same lowest and highest, as the exchange and then NormaliseOverlap().
std::pair<double, double> CentreAndNormaliseOverlap(const FloatPlane& correlation, bool padX,
                                                    bool padY);

} // namespace hx::align
