/*
 * Translates COM property calls on two settings objects into reads and writes on the alignment
 * engine they are attached to. No setting is stored here: numeric ones travel by id through the
 * engine's FFT or user-shift aligner, while the rotation, scaling and translation switches are
 * plain bool members of the engine itself. The property accessors pick an id or member and hand it
 * to a private helper, which does the checking. The class entries at the end tie each class id and
 * name to its allocator.
 */
#include "HxAlignLib/alignment/method_settings.h"

#include "HxAlignLib/alignment/classes.h"
#include "HxAlignLib/module/app_id.h"

namespace hx::align {

CHxAlignAlgFFT::CHxAlignAlgFFT() : CHxEngineSettings(CLSID_HxAlignAlgFFT) {}

HRESULT CHxAlignAlgFFT::GetShort(std::int16_t id, SHORT* value) const
{
    // The pointer is tested before the engine, so a null pointer gives E_INVALIDARG even on a
    // detached object.
    if (!value)
        return E_INVALIDARG;
    if (!engine_)
        return E_UNEXPECTED;
    engine_->Fft().GetParameter(id, value);
    return S_OK;
}

HRESULT CHxAlignAlgFFT::SetShort(std::int16_t id, SHORT value)
{
    if (!engine_)
        return E_UNEXPECTED;
    // A refused value leaves the setting, and the call succeeds all the same.
    engine_->Fft().SetParameter(id, &value);
    return S_OK;
}

// The pointer to member names the engine's bool, so one helper serves all three switches.
HRESULT CHxAlignAlgFFT::GetSwitch(bool AlignEngine::*setting, VARIANT_BOOL* value) const
{
    if (!value)
        return E_INVALIDARG;
    if (!engine_)
        return E_UNEXPECTED;
    *value = engine_->*setting ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CHxAlignAlgFFT::SetSwitch(bool AlignEngine::*setting, VARIANT_BOOL value)
{
    if (!engine_)
        return E_UNEXPECTED;
    // Any nonzero value counts as true: a caller that passes 1 reads back VARIANT_TRUE, which is
    // -1.
    engine_->*setting = value != VARIANT_FALSE;
    return S_OK;
}

HRESULT CHxAlignAlgFFT::get_NumberOfAngles(SHORT* value)
{
    return GetShort(FftSettings::kAngles, value);
}

HRESULT CHxAlignAlgFFT::put_NumberOfAngles(SHORT value)
{
    return SetShort(FftSettings::kAngles, value);
}

HRESULT CHxAlignAlgFFT::get_NumberOfScales(SHORT* value)
{
    return GetShort(FftSettings::kScales, value);
}

HRESULT CHxAlignAlgFFT::put_NumberOfScales(SHORT value)
{
    return SetShort(FftSettings::kScales, value);
}

HRESULT CHxAlignAlgFFT::get_DoRotation(VARIANT_BOOL* value)
{
    return GetSwitch(&AlignEngine::doRotation, value);
}

HRESULT CHxAlignAlgFFT::put_DoRotation(VARIANT_BOOL value)
{
    return SetSwitch(&AlignEngine::doRotation, value);
}

HRESULT CHxAlignAlgFFT::get_DoScaling(VARIANT_BOOL* value)
{
    return GetSwitch(&AlignEngine::doScaling, value);
}

HRESULT CHxAlignAlgFFT::put_DoScaling(VARIANT_BOOL value)
{
    return SetSwitch(&AlignEngine::doScaling, value);
}

HRESULT CHxAlignAlgFFT::get_DoTranslation(VARIANT_BOOL* value)
{
    return GetSwitch(&AlignEngine::doTranslation, value);
}

HRESULT CHxAlignAlgFFT::put_DoTranslation(VARIANT_BOOL value)
{
    return SetSwitch(&AlignEngine::doTranslation, value);
}

HRESULT CHxAlignAlgFFT::get_CorrelationMethod(hxCorrelationFFTMethod* value)
{
    SHORT method = 0;
    // A null pointer is passed on as null so that GetShort does the rejecting; S_OK therefore
    // implies that value can be written. The local SHORT gives the aligner a target of the width
    // GetShort expects, whatever the width of the enum.
    const HRESULT hr = GetShort(FftSettings::kCorrelationMethod, value ? &method : nullptr);
    if (hr == S_OK)
        *value = hxCorrelationFFTMethod(method);
    return hr;
}

HRESULT CHxAlignAlgFFT::put_CorrelationMethod(hxCorrelationFFTMethod value)
{
    return SetShort(FftSettings::kCorrelationMethod, SHORT(value));
}

HRESULT CHxAlignAlgFFT::KeepIntermediateImages(hxFFTIntermediateImagesFlags kinds, LONG flags,
                                               VARIANT_BOOL stopAfterCreation, VARIANT*)
{
    if (!engine_)
        return E_UNEXPECTED;
    KeptImages& kept = engine_->Fft().Kept();
    // The whole struct is replaced, so a member not named here goes back to its default instead of
    // keeping what an earlier call left.
    kept = {.kinds = kinds, .creationFlags = flags, .stopAfterCreation = bool(stopAfterCreation)};
    return S_OK;
}

CHxAlignAlgUser::CHxAlignAlgUser() : CHxEngineSettings(CLSID_HxAlignAlgUser) {}

HRESULT CHxAlignAlgUser::Get(std::int16_t id, FLOAT* value) const
{
    if (!value)
        return E_INVALIDARG;
    if (!engine_)
        return E_UNEXPECTED;
    engine_->User().GetParameter(id, value);
    return S_OK;
}

HRESULT CHxAlignAlgUser::Set(std::int16_t id, FLOAT value)
{
    if (!engine_)
        return E_UNEXPECTED;
    // Storing a shift also makes the aligner recompute its tilt angles. The shift ids take any
    // float, so there is no refusal to report.
    engine_->User().SetParameter(id, &value);
    return S_OK;
}

HRESULT CHxAlignAlgUser::get_PlaneShiftX(FLOAT* value)
{
    return Get(UserShiftAlgorithm::kShiftX, value);
}

HRESULT CHxAlignAlgUser::put_PlaneShiftX(FLOAT value)
{
    return Set(UserShiftAlgorithm::kShiftX, value);
}

HRESULT CHxAlignAlgUser::get_PlaneShiftY(FLOAT* value)
{
    return Get(UserShiftAlgorithm::kShiftY, value);
}

HRESULT CHxAlignAlgUser::put_PlaneShiftY(FLOAT value)
{
    return Set(UserShiftAlgorithm::kShiftY, value);
}

const HXU::ClassEntry kAlignAlgFftClass{CLSID_HxAlignAlgFFT, u"HxAlignLib.HxAlignAlgFFT",
                                        Allocate<CHxAlignAlgFFT>, AppIdScript};
const HXU::ClassEntry kAlignAlgUserClass{CLSID_HxAlignAlgUser, u"HxAlignLib.HxAlignAlgUser",
                                         Allocate<CHxAlignAlgUser>, AppIdScript};

} // namespace hx::align
