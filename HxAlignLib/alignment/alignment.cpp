/*
 * Exposes the alignment engine as an automation object. A caller either goes step by step, setting
 * a source, calculating and then creating the image, or lets Apply do all three in one call. The
 * transforms between calculation and image can be read and replaced as records, and replaced ones
 * are used without a calculation. AffineTransform stands apart: it moves every frame of its own
 * source by one given placement and leaves the engine's results alone. The properties write
 * straight to the engine and take effect the next time it calculates or builds.
 */
#include "interfaces/HxAlignLib/alignment.h"
#include "HxAlignLib/alignment/aligned_image.h"
#include "HxAlignLib/alignment/classes.h"
#include "HxAlignLib/alignment/method_settings.h"
#include "HxAlignLib/frame/align_operator.h"
#include "HxAlignLib/module/app_id.h"
#include "HxAlignLib/module/messages.h"
#include "common/values/arrays.h"
#include "common/values/records.h"
#include "platform/base/numeric.h"

namespace hx::align {
namespace {

/// Answered as it stands, without error information.
constexpr HRESULT kTooFewFramesToBuild = HRESULT(0xFFFFFF92);

/// Frames of any size and type: the engine makes them fit.
const HXU::SequenceOptions kSourceOptions{.source = HXU::kAnyFrames};

/// The stored form of a transform: a whole-pixel shift, a turn in radians and a magnification.
struct AffineRecord {
    // The order of the fields is part of the format: GetAlignTransforms passes these records on as
    // raw memory, and SetAlignTransforms reads them back as four numbers each, in this order.
    double dx;
    double dy;
    double angle;
    double scale;
};

/// Whether the whole pixels of a shift lie in the range of a 32-bit integer.
bool FitsShift(double shift)
{
    // The bounds lie one pixel outside the range and are excluded, since the fraction is cut off
    // later: 2147483647.9 passes and becomes 2147483647. NaN fails both comparisons and is
    // refused.
    return shift > -2147483649.0 && shift < 2147483648.0;
}

class CHxAlignment final : public HXU::CHxOperator<IHxAlignment, CHxAlignOperator> {
public:
    CHxAlignment() : CHxDispatchImpl(CLSID_HxAlignment) {}

    HRESULT SetSourceForAlignment(VARIANT frames) override
    {
        // The frames are handed to the engine before their number is tested, so a call that fails
        // for too few frames has already replaced the source.
        return Guarded(kIdSetSourceForAlignment,
                       [&] { Require(SetSource(frames) >= 2, kTooFewFrames); });
    }

    HRESULT CalculateAlignment() override
    {
        if (engine_.FrameCount() < 2)
            return E_INVALIDARG;
        return Guarded(kIdCalculateAlignment, [&] {
            ConnectEngine();
            LentProgressMeter meter(context_, ControllingUnknown());
            // Every code but 0 becomes S_FALSE, a cancel included. S_FALSE counts as success for
            // SUCCEEDED, so a caller has to compare with S_OK to learn that the results are not
            // valid.
            return engine_.Calculate() == 0 ? S_OK : S_FALSE;
        });
    }

    HRESULT CreateAlignedImage(LONG flags, IHxImage** result) override
    {
        if (engine_.FrameCount() < 2)
            return kTooFewFramesToBuild;
        return Guarded(kIdCreateAlignedImage, [&] {
            ConnectEngine();
            LentProgressMeter meter(context_, ControllingUnknown());
            // No calculation is required before this: without valid results the engine supplies
            // the identity for each frame.
            BuildAlignedImage(engine_, flags).CopyTo(result);
        });
    }

    HRESULT Apply(LONG flags, VARIANT source, IHxImage** result) override
    {
        return Guarded(kIdApply, [&] {
            // Cleared first, so that the caller holds null on every way out that makes no image,
            // including a source of fewer than two frames, which is not reported as an error.
            Out(result) = nullptr;
            if (SetSource(source) < 2)
                return;
            LentProgressMeter meter(context_, ControllingUnknown());
            // A cancelled calculation makes no image, as a cancelled resampling does not.
            if (engine_.Calculate() == status::kCancelled)
                Throw(kCancelledByUser);
            BuildAlignedImage(engine_, flags).CopyTo(result);
            // Reached once the image is made; a cancel or an error leaves by an exception and
            // skips this release.
            engine_.ReleaseSource();
        });
    }

    HRESULT AffineTransform(double dx, double dy, double angle, double scale, LONG flags,
                            VARIANT source, IHxImage** result) override
    {
        return Guarded(kIdAffineTransform, [&]() -> HRESULT {
            Out(result) = nullptr;
            ConnectEngine();
            // The sequence is local to the call, so the source set for alignment stays in place.
            HXU::CHxSequenceAccess sequence(OwnImage(), source, kSourceOptions);
            if (sequence.FrameCount() == 0)
                return S_OK;
            LentProgressMeter meter(context_, ControllingUnknown());
            // Shifts are whole pixels and lose their fraction: 2.7 becomes 2 and -2.7 becomes -2.
            // Angle and scale are narrowed to float.
            const Placement placement{float(angle), float(scale), {Truncate(dx), Truncate(dy)}};
            // A cancel is turned into a plain return code here, before Guarded could see it as an
            // exception. Any other error is passed on to Guarded.
            try {
                TransformFrames(sequence, context_, placement, flags).CopyTo(result);
            } catch (const Error& error) {
                // The user knows, and is told nothing more.
                if (error.Code() == kCancelledByUser)
                    return kCancelledByUser;
                throw;
            }
            return S_OK;
        });
    }

    HRESULT GetAlignTransforms(VARIANT* transforms) override
    {
        return Guarded(kIdGetAlignTransforms, [&] {
            // Without frames the output argument is not written.
            if (engine_.FrameCount() == 0)
                return;
            // These are the best candidates against the previous frame, not sums from the
            // reference frame. After a failed calculation this call also resets the stored lists
            // to the identity, so GetTransformRanks gives different values when called after it
            // than before it.
            const FrameTransforms first = engine_.FirstCandidates();
            std::vector<AffineRecord> records;
            for (std::size_t i = 0; i < first.angles.size(); ++i) {
                records.push_back({double(first.shifts[i].x), double(first.shifts[i].y),
                                   double(first.angles[i]), double(first.scales[i])});
            }
            Variant value;
            HXU::CreateRecordArray(value, HXU::kAffineTransform, records.data(), records.size(),
                                   false);
            Out(transforms) = std::move(value);
        });
    }

    HRESULT SetAlignTransforms(VARIANT transforms) override
    {
        return Guarded(kIdSetAlignTransforms, [&] {
            const VARTYPE type = HXU::GetVariantElementType(transforms, true, false);
            Require(BaseType(type) == HXU::kAffineTransform, kNotTransforms);
            const std::vector<double> numbers = HXU::ToVector<double>(transforms);
            // Four numbers make a record, so 5 frames need 20 numbers.
            const std::size_t count = numbers.size() / 4;
            Require(count == std::size_t(engine_.FrameCount()), kWrongTransformCount);
            std::vector<float> angles(count);
            std::vector<float> scales(count);
            std::vector<Shift> shifts(count);
            for (std::size_t i = 0; i < count; ++i) {
                // All records are checked and converted into local lists first, so one bad shift
                // refuses the whole call and the stored results stay as they were.
                const double* record = &numbers[4 * i];
                // A shift that 32 bits do not hold would be stored as another.
                Require(FitsShift(record[0]) && FitsShift(record[1]), E_INVALIDARG,
                        fmt::format("The shift of frame {}, {} x {} pixels, is beyond the range "
                                    "of 32-bit integers.",
                                    i, record[0], record[1]));
                shifts[i] = {Truncate(record[0]), Truncate(record[1])};
                angles[i] = float(record[2]);
                scales[i] = float(record[3]);
            }
            // Marking the results as not valid makes SetFrameTransform start from fresh lists. It
            // then leaves them valid, each with one candidate of rank 1, ready for
            // CreateAlignedImage.
            engine_.InvalidateResults();
            engine_.SetFrameTransform(AlignEngine::kAllFrames, &angles, &scales, &shifts);
        });
    }

    HRESULT GetTransformRanks(VARIANT_BOOL translation, VARIANT* ranks) override
    {
        return Guarded(kIdGetTransformRanks, [&] {
            if (engine_.FrameCount() == 0)
                return;
            // Ranks are read as they stand: a failed calculation leaves those it found.
            engine_.CoveringResults();
            const std::int32_t id =
                translation ? AlignEngine::kShiftRankList : AlignEngine::kAngleRankList;
            std::vector<double> values;
            for (LONG frame = 0; frame < engine_.FrameCount(); ++frame) {
                const std::vector<float>* list = engine_.ResultArray(id, frame);
                // A frame whose search found no candidate reports rank 0, while one that was never
                // searched reports the 1 of the identity.
                values.push_back(list->empty() ? 0.0 : double(list->front()));
            }
            Out(ranks) = HXU::MakeArray(values);
        });
    }

    HRESULT get_TrimBorders(VARIANT_BOOL* value) override
    {
        return Get(engine_.trimBorders, value);
    }
    HRESULT put_TrimBorders(VARIANT_BOOL value) override
    {
        // Borders are trimmed or expanded only when the frames are purely shifted. If both
        // switches are set, trimming wins, even when the common area turns out too small to trim
        // to.
        engine_.trimBorders = value != VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_ExpandBorders(VARIANT_BOOL* value) override
    {
        return Get(engine_.expandBorders, value);
    }
    HRESULT put_ExpandBorders(VARIANT_BOOL value) override
    {
        engine_.expandBorders = value != VARIANT_FALSE;
        return S_OK;
    }

    HRESULT get_AlignMethodFFT(IHxAlignAlgFFT** value) override
    {
        return fftSettings_.CopyTo(value);
    }
    HRESULT get_AlignMethodUser(IHxAlignAlgUser** value) override
    {
        return userSettings_.CopyTo(value);
    }

    HRESULT get_ReferenceFrame(LONG* frame) override
    {
        return Get(engine_.ReferenceFrame(), frame);
    }
    HRESULT put_ReferenceFrame(LONG frame) override
    {
        // The index is checked against the present source, so the source comes first. A new
        // reference needs no new calculation, since it is applied when the image is built.
        return Guarded(kIdReferenceFrame, [&] { Check(engine_.SetReferenceFrame(frame)); });
    }

    HRESULT get_AlignMethod(hxAlignMethod* method) override
    {
        if (!method)
            return E_INVALIDARG;
        *method = hxAlignMethod(engine_.Method());
        return S_OK;
    }
    HRESULT put_AlignMethod(hxAlignMethod method) override
    {
        // Another method leaves the choice as it was, and the call succeeds all the same.
        engine_.SetAlignMethod(method);
        return S_OK;
    }

    HRESULT get_NumberOfFrames(LONG* count) override { return Get(engine_.FrameCount(), count); }

    HRESULT get_MaxAlignSize(LONG* size) override { return Get(engine_.maxAlignSize, size); }
    HRESULT put_MaxAlignSize(LONG size) override
    {
        // Read when the next calculation chooses its window; stored results do not change.
        engine_.maxAlignSize = size;
        return S_OK;
    }

private:
    LONG SetSource(const VARIANT& frames)
    {
        ConnectEngine();
        // The engine takes ownership of the sequence. The returned number of frames is what the
        // callers test.
        return engine_.SetSource(
            std::make_unique<HXU::CHxSequenceAccess>(OwnImage(), frames, kSourceOptions));
    }

    // The order of these members matters: both settings objects are bound to the engine, so it
    // must be constructed before them and destroyed after them.
    AlignEngine engine_{context_};
    AttachedSettings<CHxAlignAlgFFT, AlignEngine> fftSettings_{engine_};
    AttachedSettings<CHxAlignAlgUser, AlignEngine> userSettings_{engine_};
};

} // namespace

const HXU::ClassEntry kAlignmentClass{CLSID_HxAlignment, u"HxAlignLib.HxAlignment",
                                      Allocate<CHxAlignment>, AppIdScript};

} // namespace hx::align
