#include "interfaces/HxAlignLib/extended_focus.h"
#include "HxAlignLib/alignment/aligned_image.h"
#include "HxAlignLib/extendedfocus/classes.h"
#include "HxAlignLib/extendedfocus/focus_engine.h"
#include "HxAlignLib/frame/align_operator.h"
#include "HxAlignLib/module/app_id.h"
#include "HxAlignLib/module/messages.h"
#include "common/errors/messages.h"
#include "common/values/arrays.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/frame.h"

#include <cmath>

namespace hx::align {
namespace {

/// Answered as it stands, without error information.
constexpr HRESULT kTooFewFramesToBuild = HRESULT(0xFFFFFF92);
constexpr LONG kLargestTopoFilter = 31;
constexpr LONG kCompositeMetadata = 0x0C87F000;
constexpr LONG kTopographyMetadata = 0x0C857000;

/// The options of an alignment's source: frames of any size and type.
const HXU::SequenceOptions kSourceOptions{.source = HXU::kAnyFrames};

/// Which run made the kept results: one result is handed out again only to a request of the same
/// kind under the same focus type.
struct RunKind {
    bool bestFrame = false;
    std::int32_t focusType = -1;
    bool operator==(const RunKind&) const = default;
};

class CHxExtendedFocus final : public HXU::CHxOperator<IHxExtendedFocus, CHxAlignOperator> {
public:
    CHxExtendedFocus() : CHxDispatchImpl(CLSID_HxExtendedFocus)
    {
        frames_.SetContext(&context_);
        // Frame 0 is the last of the source: stacks are taken from the top.
        frames_.SetReverseOrder(true);
    }

    ~CHxExtendedFocus() override { engine_.Reset(); }

    HRESULT SetSourceImages(VARIANT frames) override
    {
        return Guarded(kIdSetSourceImages, [&] {
            Require(SetSource(frames) >= 2, kTooFewFrames);
            engine_.Reset();
        });
    }

    HRESULT CreateBestFocusImage(LONG flags, IHxImage** result) override
    {
        return ResultMethod(kIdCreateBestFocusImage, [&] {
            Result(result) = nullptr;
            EnsureResult(engine_.Composite(), {false, settings().focusType});
            HandOut(engine_.Composite(), flags, kSuffixBestFocus, kCompositeMetadata, result);
            if (!settings().generateTopoImage)
                engine_.Reset();
        });
    }

    HRESULT CreateTopoImage(LONG flags, IHxImage** result) override
    {
        return ResultMethod(kIdCreateTopoImage, [&] {
            Result(result) = nullptr;
            settings().generateTopoImage = true;
            EnsureResult(engine_.Topography(), {false, settings().focusType});
            api::Image& topography = engine_.Topography();
            Require(bool(topography), E_POINTER);
            // The topography's own range and calibration stand over any that the flags copy.
            DescribeResult(topography, frames_.GetParentImage(), flags, kSuffixTopography,
                           kTopographyMetadata);
            topography.SetRangeMinimum(0.0);
            topography.SetRangeMaximum(double(frames_.FrameCount() - 1));
            if (calibrate_)
                Calibrate(topography);
            Publish(topography, flags, result);
        });
    }

    HRESULT GetBestFocusFrame(LONG flags, IHxImage** result) override
    {
        return ResultMethod(kIdGetBestFocusFrame, [&] {
            Result(result) = nullptr;
            ChooseBestFrame(false);
            HandOut(engine_.Composite(), flags, kSuffixBestFocusFrame, kCompositeMetadata, result);
            if (!settings().generateTopoImage)
                engine_.Reset();
        });
    }

    HRESULT GetBestFocusFrameIndex(LONG* index) override
    {
        return ResultMethod(kIdGetBestFocusFrameIndex, [&] {
            Result(index) = 0;
            *index = BestFrameIndex();
        });
    }

    HRESULT GetBestFocusHxFrame(IHxFrame** frame) override
    {
        return ResultMethod(kIdGetBestFocusHxFrame, [&]() -> HRESULT {
            Result(frame) = nullptr;
            LONG index = 0;
            // Reported as the index's own request would report it, then as this one.
            Check(Guarded(kIdGetBestFocusFrameIndex, [&] { index = BestFrameIndex(); }));
            const LONG n = frames_.FrameCount();
            if (index >= n)
                return kTooFewFramesToBuild;
            const LONG container = topDown_ ? n - 1 - index : index;
            // The container counts from the source's last frame.
            const api::Frame object = frames_.GetSourceFrameObject(n - 1 - container);
            Require(bool(object), E_POINTER);
            object.CopyTo(frame);
            return S_OK;
        });
    }

    HRESULT get_FocusType(hxExtendedFocusType* value) override
    {
        return Get(hxExtendedFocusType(settings().focusType), value);
    }
    HRESULT put_FocusType(hxExtendedFocusType value) override
    {
        settings().focusType = std::int32_t(value);
        return S_OK;
    }
    HRESULT get_Prefilter(hxefPreFilterType* value) override
    {
        return Get(hxefPreFilterType(settings().prefilter), value);
    }
    HRESULT put_Prefilter(hxefPreFilterType value) override
    {
        return Change(settings().prefilter, std::int32_t(value));
    }
    HRESULT get_NormalizeIllumination(VARIANT_BOOL* value) override
    {
        return Get(settings().normalizeIllumination, value);
    }
    HRESULT put_NormalizeIllumination(VARIANT_BOOL value) override
    {
        return Change(settings().normalizeIllumination, value != VARIANT_FALSE);
    }
    HRESULT get_BottomUp(VARIANT_BOOL* value) override { return Get(!topDown_, value); }
    HRESULT put_BottomUp(VARIANT_BOOL value) override
    {
        return Change(topDown_, value == VARIANT_FALSE);
    }
    HRESULT get_VarianceThreshold(double* value) override
    {
        return Get(settings().varianceFraction * 100.0, value);
    }
    HRESULT put_VarianceThreshold(double value) override
    {
        return Change(settings().varianceFraction, value / 100.0);
    }
    HRESULT get_TopoFilterSize(LONG* value) override
    {
        return Get(LONG(settings().topoFilterSize), value);
    }
    HRESULT put_TopoFilterSize(LONG value) override
    {
        return Change(settings().topoFilterSize, std::min(value, kLargestTopoFilter));
    }
    HRESULT get_GenerateTopoImage(VARIANT_BOOL* value) override
    {
        return Get(settings().generateTopoImage, value);
    }
    HRESULT put_GenerateTopoImage(VARIANT_BOOL value) override
    {
        settings().generateTopoImage = value != VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_CalibrateTopoImage(VARIANT_BOOL* value) override { return Get(calibrate_, value); }
    HRESULT put_CalibrateTopoImage(VARIANT_BOOL value) override
    {
        calibrate_ = value != VARIANT_FALSE;
        return S_OK;
    }

private:
    FocusSettings& settings() { return engine_.settings; }

    static std::u16string Text(LONG id)
    {
        return HXU::GetHostMessageText(HXU::ThisModule().FindString(id), kLibraryName);
    }

    /// The target of a result's out-pointer, which is refused as the getters refuse it.
    template <class T>
    static T& Result(T* parameter)
    {
        Require(parameter, E_INVALIDARG);
        return *parameter;
    }

    template <class T>
    HRESULT Change(T& setting, T value)
    {
        setting = value;
        engine_.MarkStale();
        return S_OK;
    }

    /// The opening that the result methods share: the object's own image when no source has
    /// enough frames, and the caller's progress meter for the call.
    template <class Body>
    HRESULT ResultMethod(DISPID member, Body&& body)
    {
        if (frames_.FrameCount() < 2) {
            // An object without an image of its own has no frames to fall back on either.
            if (FAILED(ToHResult([&] { SetSource(Variant::Missing()); })) ||
                frames_.FrameCount() < 2)
                return kTooFewFramesToBuild;
            engine_.Reset();
        }
        return Guarded(member, [&] {
            ConnectEngine();
            LentProgressMeter meter(context_, ControllingUnknown());
            return RunBody(body);
        });
    }

    template <class Body>
    static HRESULT RunBody(Body& body)
    {
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            return S_OK;
        } else {
            return body();
        }
    }

    /// Computes unless `kept` came from a run of the kind asked for.
    void EnsureResult(const api::Image& kept, RunKind kind)
    {
        if (!engine_.ResultsStale() && kept && keptKind_ == kind)
            return;
        Compute(kind, false);
    }

    void Compute(RunKind kind, bool indexOnly)
    {
        keptKind_ = {};
        engine_.Compute(kind.bestFrame, indexOnly);
        keptKind_ = kind;
    }

    /// A best-frame run by local contrast, whatever the focus type.
    void ChooseBestFrame(bool indexOnly)
    {
        // No share of pixels, no frame that is sharp over most of them.
        Require(settings().varianceFraction > 0.0, E_INVALIDARG);
        const RunKind kind{true, std::int32_t(hxeftLocalContrast)};
        const std::int32_t kept = settings().focusType;
        settings().focusType = kind.focusType;
        try {
            if (engine_.ResultsStale() || keptKind_ != kind ||
                (!indexOnly && !engine_.Composite()) || engine_.BestFrame() < 0)
                Compute(kind, indexOnly);
        } catch (...) {
            settings().focusType = kept;
            throw;
        }
        settings().focusType = kept;
    }

    LONG BestFrameIndex()
    {
        ChooseBestFrame(true);
        const LONG best = engine_.BestFrame();
        const LONG index = topDown_ ? frames_.FrameCount() - 1 - best : best;
        engine_.Composite() = {};
        if (!settings().generateTopoImage)
            engine_.Reset();
        return index;
    }

    void HandOut(api::Image& kept, LONG flags, LONG suffix, LONG mask, IHxImage** result)
    {
        Require(bool(kept), E_POINTER);
        DescribeResult(kept, frames_.GetParentImage(), flags, suffix, mask);
        Publish(kept, flags, result);
    }

    /// Gives the caller the kept result, which the object then lets go.
    void Publish(api::Image& kept, LONG flags, IHxImage** result)
    {
        PublishResult(kept, flags, context_.HostEngine());
        kept.CopyTo(result);
        kept = {};
    }

    /// Reads the topography in micrometres from the focus position of the stack's first frame,
    /// when both ends of the stack have distinct positions.
    void Calibrate(const api::Image& topography)
    {
        const LONG n = frames_.FrameCount();
        const api::Frame first = frames_.GetSourceFrameObject(0);
        const api::Frame last = frames_.GetSourceFrameObject(n - 1);
        Require(first && last, E_POINTER);
        if (!first.HasZ() || !last.HasZ())
            return;
        const double range = std::fabs(first.Z() - last.Z());
        if (range == 0.0)
            return;
        const auto calibration = context_.HostEngine()
                                     .CreateObject(u"HxCalLib.HxIntensityCalib")
                                     .As<api::IntensityCalib>();
        Require(bool(calibration), E_POINTER);
        calibration.SetPoints(HXU::MakeArray(std::vector<double>{0.0, 0.0, double(n - 1), range}));
        calibration.SetUnitName(Text(kTextMicrometre));
        calibration.SetUnitAbbrev(Text(kTextMicrometreAbbreviation));
        calibration.SetName(Text(kTextFocusCalibration));
        topography.SetIntensityCalibration(calibration.Get());
    }

    LONG SetSource(const VARIANT& frames)
    {
        ConnectEngine();
        return frames_.SetSource(
            std::make_unique<HXU::CHxSequenceAccess>(OwnImage(), frames, kSourceOptions));
    }

    FramesContainer frames_;
    FocusEngine engine_{frames_, context_, this};
    RunKind keptKind_;
    bool topDown_ = true;
    bool calibrate_ = false;
};

} // namespace

const HXU::ClassEntry kExtendedFocusClass{CLSID_HxExtendedFocus, u"HxAlignLib.HxExtendedFocus",
                                          Allocate<CHxExtendedFocus>, AppIdScript};

} // namespace hx::align
