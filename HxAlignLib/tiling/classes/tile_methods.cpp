/*
 * Gives scripts access to the settings of the two tiling methods, by correlation and by steps the
 * user sets. The objects hold no values themselves: each call checks that an engine is attached,
 * then reads from it or writes to it, so a change acts on the tiling at once. The property methods
 * are thin; GetOverlap and SetOverlap, and the Get and Set of the user method, do the checks and
 * conversions for them.
 */
#include "HxAlignLib/tiling/classes/tile_methods.h"

#include "HxAlignLib/module/app_id.h"
#include "HxAlignLib/tiling/classes/classes.h"

#include <cmath>

namespace hx::tiling {

using align::UserTileAlgorithm;

CHxTileAlgFFT::CHxTileAlgFFT() : CHxEngineSettings(CLSID_HxTileAlgFFT) {}

HRESULT CHxTileAlgFFT::get_Prefilter(hxTilingPreFilterType* value)
{
    if (!engine_)
        return E_UNEXPECTED;
    // A null pointer is passed over, and the call succeeds all the same.
    if (value)
        *value = hxTilingPreFilterType(engine_->Settings().prefilter);
    return S_OK;
}

HRESULT CHxTileAlgFFT::put_Prefilter(hxTilingPreFilterType value)
{
    if (!engine_)
        return E_UNEXPECTED;
    // The value goes on unchecked, whether or not it is one of the enumeration's.
    engine_->Change(&TileSettings::prefilter, std::int32_t(value));
    return S_OK;
}

// The pointer is tested before the engine, so a null pointer gives E_INVALIDARG even on a detached
// object.
HRESULT CHxTileAlgFFT::GetOverlap(PairAxis axis, FLOAT* value) const
{
    if (!value)
        return E_INVALIDARG;
    if (!engine_)
        return E_UNEXPECTED;
    *value = engine_->Overlap(axis);
    return S_OK;
}

// Here the engine is tested first: a detached object answers E_UNEXPECTED whatever the value.
HRESULT CHxTileAlgFFT::SetOverlap(PairAxis axis, FLOAT value)
{
    if (!engine_)
        return E_UNEXPECTED;
    // An overlap that is no number would place the tiles nowhere.
    if (!std::isfinite(value))
        return E_INVALIDARG;
    engine_->SetOverlap(value, axis);
    return S_OK;
}

HRESULT CHxTileAlgFFT::get_OverlapX(FLOAT* value)
{
    return GetOverlap(PairAxis::Horizontal, value);
}

HRESULT CHxTileAlgFFT::put_OverlapX(FLOAT value)
{
    return SetOverlap(PairAxis::Horizontal, value);
}

HRESULT CHxTileAlgFFT::get_OverlapY(FLOAT* value)
{
    return GetOverlap(PairAxis::Vertical, value);
}

HRESULT CHxTileAlgFFT::put_OverlapY(FLOAT value)
{
    return SetOverlap(PairAxis::Vertical, value);
}

HRESULT CHxTileAlgFFT::get_CorrelationMethod(hxCorrelationFFTMethod* value)
{
    if (!value)
        return E_INVALIDARG;
    if (!engine_)
        return E_UNEXPECTED;
    // The parameter is passed by address, so the variable must have the 16-bit type that the
    // setter uses too.
    std::int16_t method = 0;
    engine_->Fft().GetParameter(align::FftSettings::kCorrelationMethod, &method);
    *value = hxCorrelationFFTMethod(method);
    return S_OK;
}

HRESULT CHxTileAlgFFT::put_CorrelationMethod(hxCorrelationFFTMethod value)
{
    if (!engine_)
        return E_UNEXPECTED;
    // Only the low 16 bits pass; the aligner leaves its method for any but the two.
    const auto method = std::int16_t(value);
    engine_->SetAlignerParameter(engine_->Fft(), align::FftSettings::kCorrelationMethod, &method);
    return S_OK;
}

CHxTileAlgUser::CHxTileAlgUser() : CHxEngineSettings(CLSID_HxTileAlgUser) {}

// Reads the aligner's shift and turns its sign: a stored shift of -20 is reported as an overlap of
// 20.
HRESULT CHxTileAlgUser::Get(std::int16_t id, FLOAT* value) const
{
    if (!value)
        return E_INVALIDARG;
    if (!engine_)
        return E_UNEXPECTED;
    float shift = 0.0f;
    engine_->User().GetParameter(id, &shift);
    *value = -shift;
    return S_OK;
}

// The reverse of Get: an overlap of 20 is stored as a shift of -20. Infinities and NaN are refused
// before they reach the aligner.
HRESULT CHxTileAlgUser::Set(std::int16_t id, FLOAT value)
{
    if (!engine_)
        return E_UNEXPECTED;
    if (!std::isfinite(value))
        return E_INVALIDARG;
    // The aligner gets the address of a float, so the negated value needs a variable of its own.
    const float shift = -value;
    engine_->SetAlignerParameter(engine_->User(), id, &shift);
    return S_OK;
}

// The horizontal overlap is kept as the step within a row; its Y part is how far a neighbour in
// the row sits higher or lower.
HRESULT CHxTileAlgUser::get_HorizontalOverlapX(FLOAT* value)
{
    return Get(UserTileAlgorithm::kRowStepX, value);
}

HRESULT CHxTileAlgUser::put_HorizontalOverlapX(FLOAT value)
{
    return Set(UserTileAlgorithm::kRowStepX, value);
}

HRESULT CHxTileAlgUser::get_HorizontalOverlapY(FLOAT* value)
{
    return Get(UserTileAlgorithm::kRowStepY, value);
}

HRESULT CHxTileAlgUser::put_HorizontalOverlapY(FLOAT value)
{
    return Set(UserTileAlgorithm::kRowStepY, value);
}

// The vertical overlap is kept as the step within a column, its X part being the sideways offset
// between tiles one above the other.
HRESULT CHxTileAlgUser::get_VerticalOverlapX(FLOAT* value)
{
    return Get(UserTileAlgorithm::kColumnStepX, value);
}

HRESULT CHxTileAlgUser::put_VerticalOverlapX(FLOAT value)
{
    return Set(UserTileAlgorithm::kColumnStepX, value);
}

HRESULT CHxTileAlgUser::get_VerticalOverlapY(FLOAT* value)
{
    return Get(UserTileAlgorithm::kColumnStepY, value);
}

HRESULT CHxTileAlgUser::put_VerticalOverlapY(FLOAT value)
{
    return Set(UserTileAlgorithm::kColumnStepY, value);
}

// An object allocated through these entries starts without an engine, unlike the ones that a
// tiling hands out.
const HXU::ClassEntry kTileAlgFftClass{CLSID_HxTileAlgFFT, u"HxAlignLib.HxTileAlgFFT",
                                       Allocate<CHxTileAlgFFT>, align::AppIdScript};
const HXU::ClassEntry kTileAlgUserClass{CLSID_HxTileAlgUser, u"HxAlignLib.HxTileAlgUser",
                                        Allocate<CHxTileAlgUser>, align::AppIdScript};

} // namespace hx::tiling
