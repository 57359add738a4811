/*
 * Answers questions about the sample values of an image: their range and mean, two phases parted
 * by Otsu's threshold, and counts in bins. For a query with an image argument, Select() turns the
 * image, the options and the interpretation into a format and a walk over the pixels, which
 * Summarize(), Distribution or ValueBins then consumes. Summaries and distributions are worked out
 * anew on every call, but bins stay in `kept_` until the image, its revision, its AoiRuns or a
 * setting that shapes them differs. Such settings are therefore written through Change(), which
 * drops the bins and notifies.
 */
#include "interfaces/host/histogram.h"
#include "common/values/arrays.h"
#include "host/images/pixel_view.h"
#include "host/operators/aoi_runs.h"
#include "host/operators/image_argument.h"
#include "host/operators/operator_classes.h"
#include "host/operators/value_bins.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/image_classes.h"
#include "platform/base/flags.h"

#include <cmath>

namespace hx::host {
namespace {

constexpr LONG kPhaseCount = 2;
using Phases = std::array<ValueRange, kPhaseCount>;

/// The least value above `value` that a sample can hold.
double NextValue(double value, const PixelFormat& format)
{
    // An integer steps by 1. A float steps to its neighbour in the sample's own type, since a step
    // of double size would vanish when rounded to a narrower type; the greatest finite value stays
    // where it is.
    return WithSampleType(format, [&]<class Sample>(Sample) -> double {
        if constexpr (std::is_integral_v<Sample>)
            return value + 1;
        else
            return std::nextafter(Sample(value), std::numeric_limits<Sample>::max());
    });
}

// The dark phase comes first, then the bright one, and they never share a value. With integer
// limits of 0 and 255, a threshold of 100 gives 0 to 100 and 101 to 255; a threshold of 255 is
// lowered to 254, which leaves 255 to 255 as the bright phase.
Phases Split(const Distribution& distribution, const PixelFormat& format)
{
    const ValueRange limits = format.Limits();
    double threshold = distribution.OtsuThreshold();
    // A bright phase that began beyond its end would be read as a range that wraps round.
    if (!format.IsFloat())
        threshold = std::min(threshold, limits.high - 1);
    return {{{limits.low, threshold}, {NextValue(threshold, format), limits.high}}};
}

/// The pixels that a query covers.
struct Population {
    PixelFormat format;
    PixelSet pixels;
};

/// Bins counted once, and what they were counted of.
struct KeptBins {
    // Holding a reference keeps the image alive, so its address, which BinsOf() compares, cannot
    // pass to another image while the bins are kept.
    ComPtr<HostImage> image;
    LONG revision;
    AoiRuns aoi;
    ValueBins bins;
};

class Histogram final : public HXU::CHxOperator<IHxHistogram> {
public:
    Histogram() : CHxDispatchImpl(CLSID_HxHistogram) {}

    HRESULT Range(LONG channel, VARIANT image, VARIANT* range) override
    {
        return Guarded(kIdRange, [&] {
            const ValueRange found = Summarized(channel, image).range;
            Out(range) = HXU::MakeArray({found.low, found.high});
        });
    }

    HRESULT ClippedRange(double percent, LONG channel, VARIANT image, VARIANT* range) override
    {
        return Guarded(kIdClippedRange, [&] {
            const auto [format, pixels] = Select(channel, image);
            // Pooling merges the channels into one, so the format has to be cut to a single
            // channel as well, and the only distribution is the front one. A `percent` of 5
            // reaches Clipped() as 0.05.
            const auto pooled = Distribution::Of(PoolChannels(pixels), format.SingleChannel());
            const ValueRange found = pooled.front().Clipped(percent / 100);
            Out(range) = HXU::MakeArray({found.low, found.high});
        });
    }

    HRESULT Minimum(LONG channel, VARIANT image, double* value) override
    {
        return Guarded(kIdMinimum, [&] { Out(value) = Summarized(channel, image).range.low; });
    }

    HRESULT Maximum(LONG channel, VARIANT image, double* value) override
    {
        return Guarded(kIdMaximum, [&] { Out(value) = Summarized(channel, image).range.high; });
    }

    HRESULT Mean(LONG channel, VARIANT image, double* value) override
    {
        return Guarded(kIdMean, [&] { Out(value) = Summarized(channel, image).Mean(); });
    }

    HRESULT get_PhaseCount(LONG* value) override
    {
        return Guarded(kIdPhaseCount, [&] { Out(value) = kPhaseCount; });
    }

    HRESULT PhaseRanges(LONG channel, LONG phase, VARIANT image, VARIANT* ranges) override
    {
        return Guarded(kIdPhaseRanges, [&] {
            // Only the upper bound is checked, because a negative phase asks for every phase.
            Require(phase < kPhaseCount, hxheIndexOutOfRange);
            const auto [format, pixels] = Select(channel, image);
            std::vector<Phases> channels;
            // Each channel gets a threshold of its own here, whereas the range and mean queries
            // pool the channels first.
            for (const Distribution& distribution : Distribution::Of(pixels, format))
                channels.push_back(Split(distribution, format));

            // The pairs run phase by phase and, within a phase, channel by channel. Three channels
            // and a phase of -1 give 2 x 3 x 2 = 12 numbers, the six of the dark phase first.
            std::vector<double> pairs;
            for (LONG index = 0; index < kPhaseCount; ++index) {
                if (phase >= 0 && index != phase)
                    continue;
                for (const Phases& phases : channels)
                    pairs.insert(pairs.end(), {phases[index].low, phases[index].high});
            }
            Out(ranges) = HXU::MakeArray(pairs);
        });
    }

    HRESULT get_Options(LONG* value) override
    {
        return Guarded(kIdOptions, [&] { Out(value) = options_; });
    }

    HRESULT put_Options(LONG value) override
    {
        return Guarded(kIdOptions, [&] { Change(options_, value, kIdOptions); });
    }

    HRESULT get_Interpretation(hxColorClass* value) override
    {
        return Guarded(kIdInterpretation, [&] { Out(value) = interpretation_; });
    }

    HRESULT put_Interpretation(hxColorClass value) override
    {
        return Guarded(kIdInterpretation, [&] {
            // The check relies on the order of the enumerators: each value between these two is
            // accepted.
            Require(value >= hxpcAny && value <= hxpcComplexPolar, E_INVALIDARG);
            Change(interpretation_, value, kIdInterpretation);
        });
    }

    HRESULT get_PhaseSeparation(double* value) override
    {
        return Guarded(kIdPhaseSeparation, [&] { Out(value) = phaseSeparation_; });
    }

    HRESULT put_PhaseSeparation(double value) override
    {
        return Guarded(kIdPhaseSeparation, [&] { phaseSeparation_ = value; });
    }

    HRESULT get_BinCount(LONG* value) override
    {
        return Guarded(kIdBinCount, [&] { Out(value) = binCount_; });
    }

    HRESULT put_BinCount(LONG value) override
    {
        return Guarded(kIdBinCount, [&] {
            Require(value >= 1 && value <= ValueBins::kMaxBinCount, E_INVALIDARG,
                    "There are from 1 to 1,048,576 bins.");
            if (value != binCount_)
                kept_.reset();
            Change(binCount_, value, kIdBinCount);
        });
    }

    HRESULT BinPopulation(LONG bin, LONG channel, VARIANT image, LONG* population) override
    {
        return Guarded(kIdBinPopulation, [&] {
            // The bins come before the checks, since the limits for `channel` and `bin` are read
            // from them.
            const ValueBins& bins = BinsOf(image);
            Require(channel >= hxhiAllChannels && channel < bins.Channels(), hxheIndexOutOfRange);
            Out(population) = LONG(bins.Population(BinIndex(bins, bin), channel));
        });
    }

    HRESULT BinValue(LONG bin, VARIANT image, double* value) override
    {
        return Guarded(kIdBinValue, [&] {
            const ValueBins& bins = BinsOf(image);
            Out(value) = bins.Edge(BinIndex(bins, bin));
        });
    }

    HRESULT get_ChangeCount(LONG* count) override
    {
        return Guarded(kIdChangeCount, [&] {
            // Without an image above the operator the revision counts as 0, so the call still
            // gives the operator's own count.
            const ComPtr<HostImage> image = HostImage::Nearest(HostItem());
            Out(count) = ChangeCount() + (image ? image->Model().Revision() : 0);
        });
    }

private:
    // Writing the value already held does nothing: the bins stay and nobody is notified. Otherwise
    // the new value is stored and the old bins are dropped before the notification, so a listener
    // that queries the histogram at once gets results for the new setting.
    template <class Setting>
    void Change(Setting& setting, Setting value, DISPID id)
    {
        if (std::exchange(setting, value) == value)
            return;
        kept_.reset();
        FireObjectNotify(id);
    }

    // Accepts 0 to BinCount() - 1, so 256 bins take indices 0 to 255.
    static int BinIndex(const ValueBins& bins, LONG bin)
    {
        Require(bin >= 0 && bin < bins.BinCount(), hxheIndexOutOfRange);
        return int(bin);
    }

    // The reference returned points into `kept_`, so it is good only until a setting changes or a
    // later call counts again.
    const ValueBins& BinsOf(const VARIANT& argument)
    {
        ComPtr<HostImage> image = ImageFor(*this, argument);
        AoiRuns aoi(*image, /*ignoreAoi*/ HasAny(options_, hxhoIgnoreAoi));
        const LONG revision = image->Model().Revision();
        // The settings are not compared here, because Change() has already emptied `kept_` if one
        // of those that shape the bins was altered.
        if (kept_ && kept_->image == image && kept_->revision == revision && kept_->aoi == aoi)
            return kept_->bins;
        // Dropped before counting: if the count throws, no outdated bins remain, and old and new
        // bins never take up memory together.
        kept_.reset();
        const auto [format, pixels] = Select(hxiiAllChannels, image);
        kept_.emplace(std::move(image), revision, std::move(aoi),
                      ValueBins(pixels, format, binCount_));
        return kept_->bins;
    }

    Population Select(LONG channel, const VARIANT& argument) const
    {
        return Select(channel, ImageFor(*this, argument));
    }

    Population Select(LONG channel, const ComPtr<HostImage>& image) const
    {
        ImageModel& model = image->Model();
        const AoiRuns aoi(*image, /*ignoreAoi*/ HasAny(options_, hxhoIgnoreAoi));
        // No frame is named yet; the walk puts each frame in turn into its own copy of the
        // request.
        const ViewRequest request = {.format = model.Format().InterpretedAs(interpretation_),
                                     .channel = channel,
                                     .area = aoi.Bounds()};
        // The option for the current frame takes precedence over the selection of frames.
        const std::vector<int> frames = HasAny(options_, hxhoCurrentFrame)
                                            ? std::vector{model.CurrentFrame()}
                                            : model.SelectedFrames();

        // Everything is captured by value, including a counted reference to the image, because the
        // walk runs after Select() has returned. This also lets BinsOf() move its own reference
        // away. Pixels are read when the walk runs, not when it is made.
        const auto walk = [=](const PlaneVisitor& visit) {
            ViewRequest ofFrame = request;
            for (const int frame : frames) {
                ofFrame.frame = frame;
                aoi.Visit(PixelView(image->Model(), ofFrame).Pixels(), visit);
            }
        };
        return {PixelView(model, request).Format(), walk};
    }

    Summary Summarized(LONG channel, const VARIANT& image) const
    {
        // Pooled pixels have one channel, hence the count of 1 and the single summary at the
        // front.
        return Summarize(PoolChannels(Select(channel, image).pixels), 1).front();
    }

    LONG options_ = hxhoNone;
    hxColorClass interpretation_ = hxpcAny;
    double phaseSeparation_ = 0;
    LONG binCount_ = 256;
    // Empty until the first query for bins, and again whenever a change drops them.
    std::optional<KeptBins> kept_;
};

} // namespace

// The class identifier must stay the one that the constructor of Histogram passes to its base.
const HXU::ClassEntry kHistogramClass{CLSID_HxHistogram, u"HxImageLib.HxHistogram",
                                      Allocate<Histogram>};

} // namespace hx::host
