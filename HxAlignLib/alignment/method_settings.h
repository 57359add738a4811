/*
 * Gives COM clients typed properties over an alignment engine, one class for its FFT aligner and
 * one for constant plane shifts. Both inherit the engine pointer and add no fields of their own,
 * so objects attached to the same engine see each other's changes. The properties are thin
 * wrappers over the private helpers, which hold the checks.
 */
#pragma once

#include "HxAlignLib/alignment/align_engine.h"
#include "HxAlignLib/frame/engine_settings.h"
#include "interfaces/HxAlignLib/align_methods.h"

namespace hx::align {

/// The settings objects act on the aligners of the engine that their maker owns. The maker detaches
/// them when it goes; a detached one answers E_UNEXPECTED.
class CHxAlignAlgFFT final : public CHxEngineSettings<IHxAlignAlgFFT, AlignEngine> {
public:
    CHxAlignAlgFFT();

    HRESULT get_NumberOfAngles(SHORT* value) override;
    HRESULT put_NumberOfAngles(SHORT value) override;
    HRESULT get_NumberOfScales(SHORT* value) override;
    HRESULT put_NumberOfScales(SHORT value) override;
    HRESULT get_DoRotation(VARIANT_BOOL* value) override;
    HRESULT put_DoRotation(VARIANT_BOOL value) override;
    HRESULT get_DoScaling(VARIANT_BOOL* value) override;
    HRESULT put_DoScaling(VARIANT_BOOL value) override;
    HRESULT get_DoTranslation(VARIANT_BOOL* value) override;
    HRESULT put_DoTranslation(VARIANT_BOOL value) override;
    HRESULT get_CorrelationMethod(hxCorrelationFFTMethod* value) override;
    HRESULT put_CorrelationMethod(hxCorrelationFFTMethod value) override;
    HRESULT KeepIntermediateImages(hxFFTIntermediateImagesFlags kinds, LONG flags,
                                   VARIANT_BOOL stopAfterCreation, VARIANT* result) override;

private:
    HRESULT GetShort(std::int16_t id, SHORT* value) const;
    HRESULT SetShort(std::int16_t id, SHORT value);
    // The setting is chosen by pointer to member, so a further bool of the engine needs just a new
    // pair of accessors.
    HRESULT GetSwitch(bool AlignEngine::*setting, VARIANT_BOOL* value) const;
    HRESULT SetSwitch(bool AlignEngine::*setting, VARIANT_BOOL value);
};

class CHxAlignAlgUser final : public CHxEngineSettings<IHxAlignAlgUser, AlignEngine> {
public:
    CHxAlignAlgUser();

    HRESULT get_PlaneShiftX(FLOAT* value) override;
    HRESULT put_PlaneShiftX(FLOAT value) override;
    HRESULT get_PlaneShiftY(FLOAT* value) override;
    HRESULT put_PlaneShiftY(FLOAT value) override;

private:
    // Takes ids of UserShiftAlgorithm. The properties here pass the two shift ids only; tilt
    // angles and distances are not offered.
    HRESULT Get(std::int16_t id, FLOAT* value) const;
    HRESULT Set(std::int16_t id, FLOAT value);
};

} // namespace hx::align
