/*
 * Keeps the pixels of an image whose channels lie within intensity ranges, and hands them to the
 * bit mask or features object above the host item. Execute leads to Segment, which opens the
 * source, settles pixel type and size ratio, takes the ranges from a seed point, from the
 * histogram's phases or as they stand, and classifies the rows. Finish then cleans the result up
 * and magnifies it, and ThresholdTarget stores it. Settings live in the object between runs, and
 * Change announces those that really differ. Ranges set by hand turn the phase search off, so the
 * next run does not overwrite them.
 */
#include "HxRegionLib/segmentation/threshold.h"

#include "HxRegionLib/features/features_impl.h"
#include "HxRegionLib/frame/messages.h"
#include "HxRegionLib/geometry/magnify.h"
#include "HxRegionLib/geometry/set_operations.h"
#include "HxRegionLib/segmentation/planar_bit_mask.h"
#include "HxRegionLib/segmentation/threshold_cleanup.h"
#include "HxRegionLib/segmentation/threshold_ranges.h"
#include "common/commands/command_flags.h"
#include "common/objects/ancestors.h"
#include "common/objects/image_operator.h"
#include "common/sequence/sequence_access.h"
#include "common/values/arrays.h"
#include "interfaces/HxRegionLib/property_ids.h"
#include "interfaces/HxRegionLib/threshold.h"
#include "interfaces/host/histogram.h"
#include "interfaces/host/host_members.h"
#include "interfaces/host/image_ex.h"
#include "platform/base/flags.h"

namespace hx::region {
namespace {

using SizeRatio = HXU::tCHxPoint<double>;

constexpr SizeRatio kFullSize{1, 1};
// The phase number sits in the bits of hxfpBrightest, which has them all set and so asks for the
// highest number there is.
constexpr LONG kPhaseIndexMask = hxfpBrightest;
constexpr double kPhaseSeparation = 20;
/// Returned as it is, without error information: the user knows.
constexpr HRESULT kCancelled = 0xFFFFFF80;
/// Read only, and hints to the host that it is free to ignore.
constexpr LONG kViewFlags = 0x10F000 | hxvfReadOnly;

/// What receives the result: the nearest bit mask above an item, or else the nearest features.
class ThresholdTarget {
public:
    // Features are looked for only where no bit mask is found, so at most one of the two members
    // is set.
    explicit ThresholdTarget(const api::ObjMgrItem& item)
        : mask_(FindAncestor<api::BitMask>(item)),
          features_(mask_ ? nullptr : FindAncestor<api::Features>(item))
    {
    }

    // Has to hold before the other methods are called, as they take the features for granted when
    // there is no bit mask.
    bool Exists() const { return mask_ || features_; }

    bool Connect8() const
    {
        return mask_ ? mask_.Connect8() : features_.OptionFlags(hxofConnect8) != hxofNoFlags;
    }

    void Clear() const
    {
        // A bit mask is emptied through Store, so it sends the same notification as for a result.
        if (mask_)
            Store({});
        else
            features_.Reset();
    }

    void Store(CHxScanList pixels) const
    {
        if (mask_) {
            // SetScanList announces nothing, so the notification follows here, once the new pixels
            // are in place.
            const ComPtr<PlanarBitMask> mask = PlanarBitMask::Of(mask_.Get());
            mask->SetScanList(std::move(pixels));
            mask->FireObjectNotify(ID_IHxThreshold_Execute);
        } else {
            CHxFeaturesImpl::FromFeaturesObject(features_.Get())
                ->SetFromScanList(std::move(pixels), hxsfmmDefault, ID_IHxThreshold_Execute);
        }
    }

private:
    api::BitMask mask_;
    api::Features features_;
};

/// The threshold has no commands or flags of its own.
class CommandStore final : public HXU::CHxCommandFlagsData {};

class CHxThreshold final
    : public Implements<HXU::CHxOperator<IHxThreshold, CHxImageOperator>, IHxThresholdEx> {
public:
    CHxThreshold() : Implements(CLSID_HxThreshold) {}

    // IHxThreshold

    HRESULT Execute(VARIANT seedPoint, VARIANT sourceImage) override
    {
        // The counts are zeroed before anything can fail, so a run that stops early does not
        // report those of the run before.
        return Guarded(ID_IHxThreshold_Execute, [&] {
            exclusionCounts_ = {};
            const auto seed = IsMissing(seedPoint)
                                  ? std::nullopt
                                  : std::optional(HXU::ToRecord<CHxPoint>(seedPoint));
            return Segment(seed, sourceImage);
        });
    }

    HRESULT get_AutoFindPhase(hxFindPhase* phase) override
    {
        return Get(kIdAutoFindPhase, phase_, phase);
    }

    HRESULT put_AutoFindPhase(hxFindPhase phase) override
    {
        // A phase number may come with the manual and the ignore flags, and a bit outside these is
        // refused before the setting is touched.
        return Guarded(kIdAutoFindPhase, [&] {
            Require(!HasAny(phase, ~(hxfpBrightest | hxfpManual | hxfpIgnoreAoi)), E_INVALIDARG);
            Change(kIdAutoFindPhase, phase_, phase);
        });
    }

    HRESULT get_IntensityRange(LONG index, VARIANT* value) override
    {
        return Guarded(kIdIntensityRange, [&] { Out(value) = ranges_.Get(index); });
    }

    HRESULT put_IntensityRange(LONG index, VARIANT value) override
    {
        return Guarded(kIdIntensityRange, [&] {
            // The ranges are stored first, so a listener told of the phase change below already
            // reads the new ones.
            const bool changed = ranges_.Put(index, value);
            // Ranges given by hand stop the search for phases, even if they equal the old ones, or
            // the next Execute would replace them. The flag to ignore the area of interest
            // survives. The two seed settings leave the phase alone, since they are not ranges.
            if (index != ThresholdRanges::kSeedFractions && index != ThresholdRanges::kSeedValues) {
                Change(kIdAutoFindPhase, phase_, hxfpManual | (phase_ & hxfpIgnoreAoi));
                if (index < 0)
                    ReadOneRangeAsMonochrome();
            }
            if (changed)
                FireObjectNotify(kIdIntensityRange);
        });
    }

    HRESULT FindIntensityRange(hxFindPhase phaseToFind, VARIANT sourceImage) override
    {
        return Guarded(kIdFindIntensityRange, [&] {
            // A manual phase has nothing to look for, so the ranges stay as they are and the
            // source is not even opened.
            const hxFindPhase phase = phaseToFind == hxfpCurrent ? phase_ : phaseToFind;
            if (HasAny(phase, hxfpManual))
                return;
            HXU::CHxSequenceAccess sequence;
            OpenSource(sequence, sourceImage);
            FindRanges(phase, sequence);
        });
    }

    HRESULT get_Interpretation(hxThresholdInterpretation* interpretation) override
    {
        return Get(kIdInterpretation, interpretation_, interpretation);
    }

    HRESULT put_Interpretation(hxThresholdInterpretation interpretation) override
    {
        static constexpr std::array kKnown{hxtiAnyInterp, hxtiMonochrome, hxtiRGB, hxtiHSL,
                                           hxtiHSI};
        // TypeToRead and FindRanges cast the stored value straight to a colour class, so values
        // outside the list have to be stopped here.
        return Guarded(kIdInterpretation, [&] {
            Require(std::ranges::count(kKnown, interpretation), E_INVALIDARG);
            Change(kIdInterpretation, interpretation_, interpretation);
        });
    }

    HRESULT get_ChangeCount(LONG* count) override
    {
        // The histogram's own changes count too, so the sum moves when someone edits the histogram
        // and not the threshold.
        return Guarded(kIdChangeCount,
                       [&] { Out(count) = ChangeCount() + Histogram().ChangeCount(); });
    }

    HRESULT get_ChannelMask(LONG* mask) override { return Get(kIdChannelMask, channelMask_, mask); }
    HRESULT put_ChannelMask(LONG mask) override { return Put(kIdChannelMask, channelMask_, mask); }
    HRESULT get_Smoothing(LONG* size) override
    {
        return Get(kIdSmoothing, cleanup_.smoothing, size);
    }
    HRESULT put_Smoothing(LONG size) override
    {
        return Put(kIdSmoothing, cleanup_.smoothing, size);
    }

    // IHxThresholdEx

    HRESULT get_SegmentationControlFlags(hxSegmentationControlFlags mask,
                                         hxSegmentationControlFlags* flags) override
    {
        return Get(kIdSegmentationControlFlags, flags_ & mask, flags);
    }

    HRESULT put_SegmentationControlFlags(hxSegmentationControlFlags mask,
                                         hxSegmentationControlFlags flags) override
    {
        // Bits outside the mask keep their state: with 0110 stored, mask 0011 and flags 0001, the
        // result is 0100 | 0001 = 0101.
        return Put(kIdSegmentationControlFlags, flags_, (flags_ & ~mask) | (flags & mask));
    }

    HRESULT get_MinimumArea(double* area) override
    {
        return Get(kIdMinimumArea, cleanup_.minimumArea, area);
    }

    HRESULT put_MinimumArea(double area) override
    {
        return Put(kIdMinimumArea, cleanup_.minimumArea, area);
    }

    HRESULT get_MaximumArea(double* area) override
    {
        return Get(kIdMaximumArea, cleanup_.maximumArea, area);
    }

    HRESULT put_MaximumArea(double area) override
    {
        return Put(kIdMaximumArea, cleanup_.maximumArea, area);
    }

    HRESULT get_BorderExclusion(hxRegionBorders* borders) override
    {
        return Get(kIdBorderExclusion, cleanup_.borders, borders);
    }

    HRESULT put_BorderExclusion(hxRegionBorders borders) override
    {
        return Put(kIdBorderExclusion, cleanup_.borders, borders);
    }

    HRESULT get_ExclusionCounts(VARIANT* counts) override
    {
        return Guarded(kIdExclusionCounts, [&] { Out(counts) = HXU::MakeArray(exclusionCounts_); });
    }

    HRESULT get_ScalingSizeRatio(VARIANT* value) override
    {
        return Guarded(kIdScalingSizeRatio, [&] {
            // The effective ratio is the one that the last Execute really read with, which can
            // differ from the assigned one. Before the first run it is 1 by 1.
            const SizeRatio ratio =
                HasAny(flags_, hxscfExposeSizeRatioAsAssigned) ? assignedRatio_ : effectiveRatio_;
            Out(value) = HXU::MakeArray({ratio.x, ratio.y});
        });
    }

    HRESULT put_ScalingSizeRatio(VARIANT value) override
    {
        return Guarded(kIdScalingSizeRatio, [&] {
            // A missing value restores full size, and a single number serves both directions: 2
            // gives 2 by 2, while 2 and 3 give 2 across and 3 down.
            SizeRatio ratio = kFullSize;
            if (!IsMissing(value)) {
                const HXU::ArrayArgument<double> numbers(value, 1);
                ratio = {numbers[0], numbers[numbers.size() > 1 ? 1 : 0]};
            }
            // The comparisons are written so that a NaN fails them as well. Fractions pass here,
            // and ReadSource refuses them if the ratio is to be honoured exactly.
            Require(ratio.x >= 1 && ratio.y >= 1, E_INVALIDARG, "A size ratio is at least 1.");
            Change(kIdScalingSizeRatio, assignedRatio_, ratio);
        });
    }

    HRESULT get_CommandFlags(hxThresholdCommandFlags mask, hxThresholdCommandFlags* flags) override
    {
        return Guarded(kIdCommandFlags, [&] {
            ULONG bits = 0;
            Check(commands_.get_CommandFlags(mask, &bits));
            Out(flags) = static_cast<hxThresholdCommandFlags>(bits);
        });
    }

    HRESULT put_CommandFlags(hxThresholdCommandFlags mask, hxThresholdCommandFlags flags) override
    {
        return commands_.put_CommandFlags(mask, flags);
    }

    HRESULT get_CommandData(VARIANT* data) override { return commands_.get_CommandData(data); }
    HRESULT put_CommandData(VARIANT data) override { return commands_.put_CommandData(data); }

private:
    hxConnectionAnswer MayConnectTo(const api::ObjMgrItem& item) override
    {
        // An item without a parent cannot be judged by its ancestors yet, so it goes on to the
        // base class. Segment checks for a target again when it runs.
        if (item && item.Parent() && !ThresholdTarget(item).Exists())
            return hxcaWrongPlace;
        return Implements::MayConnectTo(item);
    }

    // The result of setting up the histogram is dropped, so an item without one can still be
    // connected. Histogram() fails again later, when the histogram is really needed.
    void ConnectTo(const api::ObjMgrItem& item) override
    {
        Implements::ConnectTo(item);
        // Ranges that are set by hand need no histogram.
        ToHResult([&] { Histogram().SetOptions(hxhoCurrentFrame); });
    }

    template <class T>
    HRESULT Get(DISPID id, T value, T* result)
    {
        return Guarded(id, [&] { Out(result) = value; });
    }

    template <class T>
    HRESULT Put(DISPID id, T& setting, T value)
    {
        return Guarded(id, [&] { Change(id, setting, value); });
    }

    template <class T>
    void Change(DISPID id, T& setting, T value)
    {
        // The value is stored before the notification goes out, so a listener that reads it back
        // gets the new one. Setting an equal value stays silent.
        if (std::exchange(setting, value) != value)
            FireObjectNotify(id);
    }

    const api::Histogram& Histogram()
    {
        // Looked up at first use and then kept. A failed lookup leaves the member empty, so the
        // next call tries again.
        if (!histogram_)
            histogram_ = TargetOf<api::Histogram>(ExtendedProperty({hxhmHistogram}));
        Require(histogram_, E_POINTER);
        return histogram_;
    }

    // The classifier needs a range for each channel, and a switch to a colour class reads three
    // channels. A lone range therefore goes with a monochrome reading.
    void ReadOneRangeAsMonochrome()
    {
        if (ranges_.Ranges().size() == 1)
            Change(kIdInterpretation, interpretation_, hxtiMonochrome);
    }

    void OpenSource(HXU::CHxSequenceAccess& sequence, const VARIANT& sourceImage) const
    {
        const api::Image own = CachedImage();
        // The image comes from the host or from the argument, and giving both is an error rather
        // than a silent choice.
        Require(!own || IsMissing(sourceImage), kImageArgumentRefused);
        HXU::SequenceOptions options{.mode = HXU::SequenceMode::CurrentFrames};
        if (HasAny(phase_, hxfpIgnoreAoi))
            options.aoi.reset();
        sequence.Setup(Variant(own), sourceImage, options);
    }

    /// The type of the source under the interpretation, whose values are the host's colour classes.
    api::PixelType TypeToRead(HXU::CHxSequenceAccess& sequence) const
    {
        const api::PixelType type = sequence.Source().CurrentEntry().PixelType();
        // A source that already has the wanted class keeps its type and channel count. Otherwise
        // the type is altered: an RGB image under hxtiMonochrome is read as gray with 1 channel,
        // and a gray image under hxtiRGB as colour with 3.
        const auto colorClass = static_cast<hxColorClass>(interpretation_);
        if (colorClass != hxpcAny && colorClass != type.ColorClass()) {
            type.SetColorClass(colorClass);
            type.SetChannels(colorClass == hxpcGray ? 1 : 3);
        }
        return type;
    }

    ThresholdSource ReadSource(HXU::CHxSequenceAccess& sequence, const api::PixelType& type) const
    {
        // The ratio is used in one of three ways: exactly as assigned, which takes whole numbers
        // such as 2 by 3 and refuses 2.5; with the natural ratio flag, if it is not to be honoured
        // exactly; or at full size without that flag.
        const bool asAssigned = HasAny(flags_, hxscfHonorNonNaturalSizeRatio);
        Require(!asAssigned || (assignedRatio_.x == std::floor(assignedRatio_.x) &&
                                assignedRatio_.y == std::floor(assignedRatio_.y)),
                E_INVALIDARG, "A size ratio that is to be honoured must be a whole number.");
        const bool natural = !asAssigned && assignedRatio_ != kFullSize;
        return ThresholdSource(
            sequence.AccessFrameData({.type = type,
                                      .flags = kViewFlags | (natural ? hxvfNaturalRatio : hxvfNone),
                                      .sizeRatio = assignedRatio_}));
    }

    // Sets the histogram up from the threshold's own settings before asking for phases, and stores
    // the ranges of the chosen one.
    void FindRanges(hxFindPhase phase, HXU::CHxSequenceAccess& sequence)
    {
        const api::Histogram& histogram = Histogram();
        // Starts from the options already set, so those of others survive. The flag for the area
        // of interest is both set and cleared here, since the previous search may have left it the
        // other way.
        LONG options = histogram.Options() | hxhoFindPhases;
        SetFlags(options, hxhoIgnoreAoi, HasAny(phase, hxfpIgnoreAoi));
        histogram.SetInterpretation(static_cast<hxColorClass>(interpretation_));
        histogram.SetOptions(options);
        histogram.SetPhaseSeparation(kPhaseSeparation);

        // A number past the last phase is lowered to the last one: with 3 phases, anything above 2
        // becomes 2.
        const LONG index = std::min(LONG{phase} & kPhaseIndexMask, histogram.PhaseCount() - 1);
        const Variant found =
            histogram.PhaseRanges(hxhiAllChannels, index, ImageToSurvey(sequence));
        // Goes to the ranges directly and not through put_IntensityRange, which would turn the
        // phase to manual and stop the search in later runs.
        const bool changed = ranges_.Put(ThresholdRanges::kAllRanges, found);
        ReadOneRangeAsMonochrome();
        if (changed)
            FireObjectNotify(kIdIntensityRange);
    }

    /// The histogram looks at the current frame of an image, and a source may name another.
    static api::Image ImageToSurvey(HXU::CHxSequenceAccess& sequence)
    {
        const api::Image image = sequence.CurrentSourceFrame();
        const LONG frame = sequence.Source().CurrentEntry().Frames().IndexAt(0);
        // If the source names frame 4 while the image stands on frame 0, the histogram is given a
        // temporary copy made for frame 4.
        return frame == image.CurrentFrame() ? image : image.FrameCopy(frame, hxicfTemporary);
    }

    // With a seed the ranges come from the pixel there, whatever the phase says. Without one they
    // come from the histogram, or stay as set if the phase is manual.
    HRESULT Segment(std::optional<CHxPoint> seed, const VARIANT& sourceImage)
    {
        HXU::CHxSequenceAccess sequence;
        OpenSource(sequence, sourceImage);
        // The seed is still in image coordinates here, so it is compared with the image and not
        // with the part that is read.
        Require(!seed || HXU::GetImageBounds(sequence.CurrentSourceFrame().Get()).Contains(*seed),
                E_INVALIDARG, "The seed point is outside the image.");
        const api::PixelType type = TypeToRead(sequence);
        const SourceFormat format = FormatOf(type);
        const ThresholdSource source = ReadSource(sequence, type);
        // Taken from the source that was opened, as the host may have settled on another ratio
        // than the assigned one.
        effectiveRatio_ = {source.SizeRatio().x, source.SizeRatio().y};

        // The search for phases counts as a progress step of its own, which makes two steps with
        // it and one without.
        const bool findsRanges = !seed && !HasAny(phase_, hxfpManual);
        sequence.BeginProgress(HXU::ThisModule().FindString(kThresholdingText), findsRanges ? 2 : 1,
                               kLibraryName, 1);
        const ThresholdTarget target(HostItem());
        Require(target.Exists(), E_FAIL, "The threshold belongs to no features and no bit mask.");

        if (seed) {
            // From here on the seed is in the coordinates of the source, which are coarser than
            // the image when it is reduced.
            seed = source.FromImage(*seed);
            // A seed can lie inside the image and yet outside the part that is read. It then
            // selects nothing: the old result is cleared, and the run counts as a success.
            if (!source.Bounds().Contains(*seed)) {
                target.Clear();
                return S_OK;
            }
            ranges_.Seed(source.ValuesAt(*seed), format);
        } else if (findsRanges) {
            // Lives until the end of this block, so that the search reports its progress one level
            // below that of the threshold.
            const HXU::ProgressLevel level(sequence);
            FindRanges(phase_, sequence);
        }

        // The ranges may have been set for another number of channels. This has to come before
        // Create, whose classifier takes a range by channel number without checking that there is
        // one.
        ranges_.RequireChannels(format.channels);
        const auto classifier =
            CHxThresholdOneSection::Create(format, ranges_.Ranges(), channelMask_);
        auto [pixels, cancelled] = source.Classify(*classifier, target.Connect8(), sequence);
        // Must come before Finish, which may magnify the pixels, after which the seed would no
        // longer be in their coordinates.
        if (seed)
            KeepFeatureAt(pixels, *seed);
        Finish(pixels, source, sequence.Source().CurrentEntry().Area());
        // Whatever came back from a cancelled classification is cleaned up and stored too, and
        // only the return value tells the difference.
        target.Store(std::move(pixels));
        return cancelled ? kCancelled : S_OK;
    }

    void Finish(CHxScanList& pixels, const ThresholdSource& source, const CHxRect& areaInImage)
    {
        // Cleaning comes before magnifying, so it works on the cells that were read, and gets the
        // source along with them.
        const Exclusions dropped = CleanUp(pixels, cleanup_, source);
        exclusionCounts_ = {dropped.tooSmall, dropped.tooLarge, dropped.onBorder};
        // With hxscfNoRescaleResults the result stays in the reduced coordinates of the source,
        // and neither of the clips below is made.
        if (source.IsReduced() && !HasAny(flags_, hxscfNoRescaleResults)) {
            // Each cell becomes a block: if 3 cells of 4 columns cover an image 10 wide, they give
            // 12 columns, and the clip below takes off the last 2.
            pixels = MagnifyScanList(pixels, source.SizeRatio());
            // The blocks of the cells at the edges may reach beyond it, and beyond the area of
            // interest.
            ClipToRect(pixels, areaInImage);
            if (const std::optional<CHxScanList>& area = source.FullArea()) {
                // Two subtractions make an intersection. For pixels in columns 0 to 9 and an area
                // from 3 to 20, the outside is 0 to 2, and taking that off leaves 3 to 9.
                CHxScanList outside = pixels;
                MaskOff(outside, *area);
                MaskOff(pixels, outside);
            }
        }
    }

    hxFindPhase phase_ = hxfpBrightest;
    hxThresholdInterpretation interpretation_ = hxtiMonochrome;
    // Bit i stands for channel i, so 5 tests channels 0 and 2, and -1 tests all that a mask can
    // name. With a single channel the classifier ignores it.
    LONG channelMask_ = -1;
    ThresholdRanges ranges_;
    CleanupSettings cleanup_;
    hxSegmentationControlFlags flags_ = hxscfNoFlags;
    // As the caller set it, at least 1 each way, and possibly fractional.
    SizeRatio assignedRatio_ = kFullSize;

    // Of the last Execute.
    SizeRatio effectiveRatio_ = kFullSize;
    // In this order: too small, too large, on the border.
    std::array<ULONG, 3> exclusionCounts_{};

    // Empty until Histogram() first finds it, so it is to be reached through that method.
    api::Histogram histogram_;
    CommandStore commands_;
};

} // namespace

const HXU::ClassEntry kThresholdClass{CLSID_HxThreshold, u"HxRegionLib.HxThreshold",
                                      Allocate<CHxThreshold>};

} // namespace hx::region
