/*
 * Implements the COM object that finds a pattern in the frames of an image, builds
 * cross-correlation images and swaps the quadrants of an image. A search names its image through
 * SetSearched(), opens a view of the pattern, which is either an argument or the stored one, and
 * lets PatternSearch locate it in frame after frame, while AlignEngine supplies the frames and the
 * FFT. Engine, search and settings belong to the object and are shared by its methods, so what one
 * call changes is there for the next unless it is put back.
 */
#include "interfaces/HxAlignLib/pattern_matching.h"
#include "HxAlignLib/alignment/aligned_image.h"
#include "HxAlignLib/alignment/method_settings.h"
#include "HxAlignLib/frame/align_operator.h"
#include "HxAlignLib/module/app_id.h"
#include "HxAlignLib/module/messages.h"
#include "HxAlignLib/patternmatching/classes.h"
#include "HxAlignLib/patternmatching/pattern_search.h"
#include "common/values/arrays.h"
#include "common/values/records.h"
#include "common/values/variant.h"
#include "interfaces/HxAlignLib/align_methods.types.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/histogram.h"
#include "platform/base/scope.h"

namespace hx::align {
namespace {

/// The frames of the pattern and of the searched image, of any size and type.
const HXU::SequenceOptions kPatternOptions{.mode = HXU::SequenceMode::CurrentFrames,
                                           .source = HXU::kAnyFrames};
const HXU::SequenceOptions kSearchedOptions{.source = HXU::kAnyFrames};

/// What a correlation image takes of its source by default.
constexpr LONG kCorrelatedMetadata = 0x0C857000;

/// A match leaves as the transform record, whose dx and dy hold the pattern's centre.
struct AffineRecord {
    // The record array is filled straight from this memory, so the order and types of the fields
    // have to agree with HXU::kAffineTransform.
    double dx;
    double dy;
    double angle;
    double scale;
};

Variant RecordsOf(std::span<const PatternMatch> matches)
{
    std::vector<AffineRecord> records;
    for (const PatternMatch& match : matches)
        records.push_back({match.x, match.y, match.angle, match.scale});
    Variant value;
    HXU::CreateRecordArray(value, HXU::kAffineTransform, records.data(), records.size(), false);
    return value;
}

Variant RanksOf(std::span<const PatternMatch> matches)
{
    std::vector<double> ranks;
    for (const PatternMatch& match : matches)
        ranks.push_back(match.rank);
    return HXU::MakeArray(ranks);
}

/// Whether the caller passed a place for the ranks.
bool WantsRanks(VARIANT* ranks)
{
    if (!ranks)
        return false;
    // COM passes an omitted optional argument as VT_ERROR. An empty variant does count as a place
    // for the ranks, since that is how a fresh variable of the caller looks.
    const VARTYPE type = HXU::ResolveVariantTarget(*ranks).vt;
    return type != VT_ERROR && type != VT_NULL;
}

// Methods that do work run inside Guarded() and may throw; the property accessors return their
// code directly.
class CHxPatternMatching final : public HXU::CHxOperator<IHxPatternMatching, CHxAlignOperator> {
public:
    CHxPatternMatching() : CHxDispatchImpl(CLSID_HxPatternMatching) {}

    ~CHxPatternMatching() override
    {
        // This runs before the members are destroyed, so the search is reset while its engine
        // still exists.
        search_.ResetSearchPattern(false);
        engine_.ReleaseSource();
    }

    HRESULT get_CorrelationMethodFFT(IHxAlignAlgFFT** value) override
    {
        return fftSettings_.CopyTo(value);
    }

    HRESULT get_DoApodization(VARIANT_BOOL* value) override
    {
        return Get(search_.doApodization, value);
    }
    HRESULT put_DoApodization(VARIANT_BOOL value) override
    {
        // Any value but zero counts as true, so a caller's 1 works as well as VARIANT_TRUE, which
        // is -1.
        search_.doApodization = value != VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_ApodizationBand(float* value) override
    {
        return Get(search_.apodizationBand, value);
    }
    HRESULT put_ApodizationBand(float value) override
    {
        search_.apodizationBand = value;
        return S_OK;
    }

    HRESULT FindPattern(VARIANT pattern, LONG expected, double threshold, VARIANT searched,
                        VARIANT* ranks, VARIANT* values) override
    {
        return Guarded(kIdFindPattern, [&]() -> HRESULT {
            // The records of every frame are made before anything else.
            Require(expected >= 0, E_INVALIDARG);
            ConnectEngine();
            // The sequence has to stay in scope until Search() returns, because patternView shows
            // its current frame.
            HXU::CHxSequenceAccess patternFrames(Variant::Missing(), pattern, kPatternOptions);
            SetSearched(searched);
            const api::ImageData patternView = patternFrames.AccessFrameData();
            // True marks the pattern as this call's own: Search() then resets the search pattern
            // before and after the frames, with the same final call that SetSearchPattern() makes
            // for an empty argument.
            return Search(patternView, expected, threshold, ranks, values, true);
        });
    }

    HRESULT FindSearchPattern(LONG expected, double threshold, VARIANT searched, VARIANT* ranks,
                              VARIANT* values) override
    {
        return Guarded(kIdFindSearchPattern, [&]() -> HRESULT {
            Require(expected >= 0, E_INVALIDARG);
            // Without a stored pattern the call ends here with E_FAIL, before the engine is given
            // a source.
            Require(bool(search_.StoredPattern()), E_FAIL);
            ConnectEngine();
            SetSearched(searched);
            const api::ImageData patternView =
                AccessImageData(search_.StoredPattern(), ViewMode::Read, 0);
            // False leaves the stored pattern in place, so it can be searched for again in other
            // images.
            return Search(patternView, expected, threshold, ranks, values, false);
        });
    }

    HRESULT SetSearchPattern(VARIANT pattern) override
    {
        return Guarded(kIdSetSearchPattern, [&] {
            // An empty or omitted argument is no error: it clears the stored pattern, and needs no
            // host for that.
            if (HXU::IsVariantEmpty(HXU::ResolveVariantTarget(pattern)) ||
                HXU::ResolveVariantTarget(pattern).vt == VT_ERROR) {
                search_.ResetSearchPattern(false);
                return;
            }
            ConnectEngine();
            HXU::CHxSequenceAccess patternFrames(Variant::Missing(), pattern, kPatternOptions);
            const api::ImageData view = patternFrames.AccessFrameData();
            Require(bool(view), E_POINTER);
            // The copy is a separate float image, so later changes to the caller's pixels do not
            // reach the stored pattern.
            search_.StoreSearchPattern(
                view.CopyToImage(Variant(LONG(hxptGrayFloat)), hxicfTemporary));
        });
    }

    HRESULT CreateCrossCorrelationImage(VARIANT pattern, LONG flags, VARIANT searched,
                                        IHxImage** result) override
    {
        return Guarded(kIdCreateCrossCorrelationImage, [&]() -> HRESULT {
            ConnectEngine();
            HXU::CHxSequenceAccess patternFrames(Variant::Missing(), pattern, kPatternOptions);
            SetSearched(searched);
            const api::ImageData patternView = patternFrames.AccessFrameData();
            const LONG count = engine_.FrameCount();
            LentProgressMeter meter(context_, ControllingUnknown());
            context_.StartProgress(count, 7, kTextCalculating);
            search_.ResetSearchPattern(count > 1 && !engine_.doRotation && !engine_.doScaling);
            // The correlation images are this call's: later searches look for peaks again.
            KeptImages& kept = engine_.Fft().Kept();
            // These settings belong to the engine's FFT, which ordinary searches use too, so they
            // are changed only for the length of this scope and come back on every way out,
            // exceptions included.
            const ScopedValue kinds(kept.kinds, LONG(hxfftimCrossCorrelation));
            const ScopedValue creation(kept.creationFlags, LONG(hxicfTemporary));
            const ScopedValue stop(kept.stopAfterCreation, true);
            // Matters when the call ends early: it closes what Locate() had left in the list.
            // After a full loop the list is already empty.
            const ScopeExit forget([&] { DropKept(kept, nullptr); });
            api::Image correlated;
            // Closes an unfinished result on a cancel or an exception. It is declared after
            // `correlated`, so it runs while that still holds the image.
            ScopeExit discard([&] {
                if (correlated)
                    correlated.Close();
            });
            for (LONG i = 0; i < count; ++i) {
                if (context_.StepProgress(i, -1))
                    return Cancelled();
                const api::ImageData frame = engine_.GetFrame(i, true, false);
                PatternMatch record;
                LONG found = 0;
                // Only the correlation image that Locate() leaves in the kept list is wanted;
                // `record` and `found` are not read afterwards.
                const std::int32_t code =
                    search_.Locate(frame, patternView, {&record, 1}, found, false, true);
                if (code < 0)
                    Throw(HRESULT(code));
                Require(!kept.images.empty(), E_POINTER);
                // The newest image has to be taken before DropKept() empties the list. With two
                // images listed, the first is closed and the second lives on in `last`, and the
                // next frame starts with an empty list.
                const api::Image last = kept.images.back();
                DropKept(kept, last);
                // The first frame's image becomes the result and takes in the frames of the later
                // ones, so a single image leaves the call.
                if (!correlated)
                    correlated = last;
                else
                    last.MoveFramesTo(correlated.Get());
            }
            search_.ResetSearchPattern(false);
            const api::Image source = engine_.GetParentImage();
            FinishResult(correlated, source, flags, kSuffixCorrelated, kCorrelatedMetadata,
                         context_.HostEngine());
            SetRangeFromHistogram(correlated);
            // The result is complete only now. Dismissing earlier would leave the image open if
            // finishing it or setting its range threw.
            discard.Dismiss();
            correlated.CopyTo(result);
            engine_.ReleaseSource();
            context_.ResetProgress();
            return S_OK;
        });
    }

    HRESULT Transpose(VARIANT image, IHxImage** result) override
    {
        return Guarded(kIdTranspose, [&] {
            // Cleared first, so a failure further down does not leave the caller with an undefined
            // pointer.
            if (result)
                *result = nullptr;
            ConnectEngine();
            const api::Image target = ImageWorkedOn(image);
            HXU::CHxSequenceAccess frames(Variant(target), Variant::Missing(),
                                          {.mode = HXU::SequenceMode::AllFrames});
            // The sequence already stands on its first frame, so the work comes before
            // NextFrame().
            do {
                const api::ImageData view = frames.AccessFrameData();
                const LONG code = SwapQuadrants(view);
                // The codes -117 and -121 go out unchanged as HRESULTs, where being negative is
                // enough to mean failure. The check precedes Commit(), so a refused frame is not
                // committed.
                if (code < 0)
                    Throw(HRESULT(code));
                view.Commit();
            } while (frames.NextFrame());
            if (result)
                target.CopyTo(result);
        });
    }

private:
    /// The searched image: the argument, or else the image that the object belongs to.
    void SetSearched(const VARIANT& searched)
    {
        // The engine takes ownership of the sequence and holds it until ReleaseSource(), which is
        // called on success and on a cancel.
        engine_.SetSource(
            std::make_unique<HXU::CHxSequenceAccess>(OwnImage(), searched, kSearchedOptions));
        engine_.SetAlignMethod(LONG(AlignMethod::Fft));
    }

    // The common part of both searches: looks for up to `expected` matches in each frame and
    // returns arrays with one entry per frame. SetSearched() must have run before, as the frames
    // come from the engine's source.
    HRESULT Search(const api::ImageData& pattern, LONG expected, double threshold, VARIANT* ranks,
                   VARIANT* values, bool ownPattern)
    {
        // One buffer serves all frames, so the matches of a frame are copied into variants before
        // the next Locate() overwrites them.
        std::vector<PatternMatch> records(static_cast<std::size_t>(expected));
        const bool several = expected > 1;
        FftAlgorithm& fft = engine_.Fft();
        // Filter and threshold stay in the FFT after a call, so both are set for every search.
        // With `expected` 3 and `threshold` 0.6 they become 1 and 0.6; with `expected` 1 they
        // become 0 and 1.0, and the caller's threshold is ignored.
        const std::int16_t filter = several;
        fft.SetParameter(FftSettings::kPeakFilter, &filter);
        if (several)
            engine_.doRotation = engine_.doScaling = false;
        const double level = several ? threshold : 1.0;
        fft.SetParameter(FftSettings::kPeakThreshold, &level);
        const bool wantsRanks = WantsRanks(ranks);

        const LONG count = engine_.FrameCount();
        std::vector<Variant> frameValues(static_cast<std::size_t>(count));
        std::vector<Variant> frameRanks(static_cast<std::size_t>(count));
        LentProgressMeter meter(context_, ControllingUnknown());
        context_.StartProgress(count, 7, kTextCalculating);
        // Must follow the lines above, which may just have switched rotation and scaling off: with
        // `expected` 3 and four frames the argument is true, whatever the two flags were before.
        if (ownPattern)
            search_.ResetSearchPattern(count > 1 && !engine_.doRotation && !engine_.doScaling);
        for (LONG i = 0; i < count; ++i) {
            if (context_.StepProgress(i, -1)) {
                if (ownPattern)
                    search_.ResetSearchPattern(false);
                return Cancelled();
            }
            const api::ImageData frame = engine_.GetFrame(i, count > 1, false);
            LONG found = 0;
            const std::int32_t code =
                search_.Locate(frame, pattern, records, found, several, false);
            if (code < 0)
                Throw(HRESULT(code));
            // A negative count is raised to 0, since the cast to size_t would turn -1 into a huge
            // length.
            const std::span<const PatternMatch> matches(records.data(),
                                                        std::size_t(std::max(found, LONG(0))));
            frameValues[std::size_t(i)] = RecordsOf(matches);
            if (wantsRanks)
                frameRanks[std::size_t(i)] = RanksOf(matches);
        }
        // The outputs are written only after the last frame, so a search that is cancelled or
        // fails in the loop hands out no partial results.
        Out(values) = HXU::MakeArray(frameValues);
        // Detach() gives the array up to the caller's plain VARIANT; otherwise the temporary would
        // free it at the end of the statement.
        if (wantsRanks)
            HXU::ResolveVariantTarget(*ranks) = HXU::MakeArray(frameRanks).Detach();
        if (ownPattern)
            search_.ResetSearchPattern(false);
        engine_.ReleaseSource();
        context_.ResetProgress();
        return S_OK;
    }

    /// Ends a cancelled call: the user knows, and is told nothing more.
    HRESULT Cancelled()
    {
        engine_.ReleaseSource();
        context_.ResetProgress();
        return kCancelledByUser;
    }

    /// Closes the kept images but `keep`, and empties the list.
    static void DropKept(KeptImages& kept, const api::Image& keep)
    {
        for (const api::Image& image : kept.images) {
            // A null `keep` matches no listed image, so all of them are closed.
            if (image.Raw() != keep.Raw())
                image.Close();
        }
        kept.images.clear();
    }

    // Takes both limits from a newly created host histogram of the image, so they follow the
    // correlation values and not those of the source image.
    void SetRangeFromHistogram(const api::Image& image) const
    {
        const auto histogram =
            context_.HostEngine().CreateObject(u"HxHistogram").As<api::Histogram>();
        Require(bool(histogram), E_POINTER);
        const std::vector<double> range =
            HXU::ToVector<double>(histogram.Range(-1, Variant(image)), 2);
        image.SetRangeMinimum(range[0]);
        image.SetRangeMaximum(range[1]);
    }

    /// The own image, which an argument may name again; another image is refused.
    api::Image ImageWorkedOn(const VARIANT& argument) const
    {
        const api::Image own = CachedImage();
        const VARIANT& given = HXU::ResolveVariantTarget(const_cast<VARIANT&>(argument));
        // With no argument the own image is the only candidate, and its absence is reported as a
        // missing image, not as a bad argument.
        if (HXU::IsVariantEmpty(given) || given.vt == VT_ERROR) {
            Require(bool(own), hxheImageRequired);
            return own;
        }
        const auto image = api::Image::TryQuery(given);
        Require(bool(image), E_INVALIDARG);
        // An object without an image of its own works on whatever image the argument names.
        if (!own)
            return image;
        // COM promises one IUnknown pointer per object, while its other interface pointers may
        // differ, so identity is tested on IUnknown.
        Require(ComPtr<IUnknown>(image.Get()).Get() == ComPtr<IUnknown>(own.Get()).Get(),
                E_INVALIDARG);
        return own;
    }

    // The order of these members matters: the search and the settings are constructed from the
    // engine, so it has to be built before them and is destroyed after them.
    AlignEngine engine_{context_};
    PatternSearch search_{engine_};
    AttachedSettings<CHxAlignAlgFFT, AlignEngine> fftSettings_{engine_};
};

} // namespace

// The extern declaration in classes.h is what makes this constant visible to module.cpp; a const
// at namespace scope is otherwise local to its source file.
const HXU::ClassEntry kPatternMatchingClass{CLSID_HxPatternMatching,
                                            u"HxAlignLib.HxPatternMatching",
                                            Allocate<CHxPatternMatching>, AppIdScript};

} // namespace hx::align
