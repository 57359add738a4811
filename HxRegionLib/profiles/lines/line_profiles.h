#pragma once

#include "HxRegionLib/features/features_impl.h"
#include "HxRegionLib/frame/features_operator.h"
#include "HxRegionLib/profiles/lines/profile_store.h"
#include "common/progress/progress_meter.h"
#include "interfaces/HxRegionLib/line_profiles.h"

namespace hx::region {

/// Whether features may have come, gone or changed when their collection announces this property.
bool MayChangeFeatures(LONG property);

/// HxLineProfiles. Changes only mark it stale; what is missing is computed when it is asked for.
class CHxLineProfiles final
    : public Implements<HXU::CHxOperator<IHxLineProfiles, CHxFeaturesOperator>,
                        Implementation<CHxLineProfiles>> {
public:
    static constexpr IID kImplementationIid = Guid("A4C95D17-2B60-4E83-8F1A-6D3E07B2C948");

    CHxLineProfiles() : Implements(CLSID_HxLineProfiles) {}

    /// The profiles with all their values, valid until the next change.
    const ProfileSet& ComputeProfileValues();
    /// Rises whenever that function has had work to do.
    uint64_t Generation() const { return generation_; }
    /// False before the first values are read, and after a change that concerns all of them.
    bool HasValues() const { return store_.HasValues(); }
    /// The lines or regions; null when there are none.
    ComPtr<CHxFeaturesImpl> ParentFeatures() const;

    // IHxLineProfiles
    HRESULT get_ProfileValues(VARIANT selector, LONG channel, VARIANT* values) override;
    HRESULT get_CountOfProfiles(LONG* count) override;
    HRESULT get_NumberOfSamples(VARIANT selector, VARIANT* counts) override;
    HRESULT get_LengthPerSample(VARIANT selector, VARIANT* lengths) override;
    HRESULT get_Interpretation(hxColorClass* interpretation) override;
    HRESULT put_Interpretation(hxColorClass interpretation) override;
    HRESULT get_FrameIndex(LONG* frame) override;
    HRESULT put_FrameIndex(LONG frame) override;
    HRESULT get_NumberOfChannels(LONG* count) override;
    HRESULT get_CalibratedIntensity(VARIANT_BOOL* calibrated) override;
    HRESULT put_CalibratedIntensity(VARIANT_BOOL calibrated) override;
    HRESULT get_CalibratedLength(VARIANT_BOOL* calibrated) override;
    HRESULT put_CalibratedLength(VARIANT_BOOL calibrated) override;
    HRESULT get_VirtualWidth(double* width) override;
    HRESULT put_VirtualWidth(double width) override;
    HRESULT get_SampleMode(hxLineProfilesSampleModes* mode) override;
    HRESULT put_SampleMode(hxLineProfilesSampleModes mode) override;
    HRESULT get_NumberOfSamplesDesired(LONG* count) override;
    HRESULT put_NumberOfSamplesDesired(LONG count) override;
    HRESULT get_LengthPerSampleDesired(double* length) override;
    HRESULT put_LengthPerSampleDesired(double length) override;
    HRESULT get_SamplesAsHxLines(IHxLines** lines) override;
    HRESULT get_IsStale(VARIANT_BOOL* stale) override;
    HRESULT Duplicate(IHxLineProfiles** copy) override;
    HRESULT CopyFrom(IHxLineProfiles* source) override;

private:
    /// What a change makes useless.
    enum class Stale {
        Nothing,
        /// The profiles of the features that turn out to differ.
        ChangedFeatures,
        AllValues,
        AllPositions,
    };

    hxConnectionAnswer MayConnectTo(const api::ObjMgrItem& item) override;
    void ConnectTo(const api::ObjMgrItem& item) override;
    void OnMoved(const api::ObjMgrItem& item) override;
    void OnItemEvent(const api::ObjMgrItem& item, LONG code, const VARIANT& data) override;
    void OnSurroundingsChanged(LONG property);
    void OnSpatialCalibrationChanged(bool replaced);

    template <class T>
    void Change(DISPID id, T& setting, T value, Stale stale);
    void SetStale(Stale stale);
    void UpdateLengthCalibration();

    api::Image RequireImage() const;
    ComPtr<CHxFeaturesImpl> RequireFeatures() const;
    /// Throws unless the image can be read in this way; gives the number of channels.
    LONG CheckReading(hxColorClass interpretation, LONG frame) const;
    void NoticeSilentChanges();
    void SampleProfiles();
    void ReadValues(HXU::CHxProgressMeter& meter);
    void FillSampleLines();
    HXU::CHxSelector Select(const VARIANT& selector) const;

    hxColorClass interpretation_ = hxpcAny;
    LONG frame_ = hxiiCurrentFrame;
    bool calibratedIntensity_ = true;
    bool calibratedLength_ = false;
    SamplingSettings sampling_;

    ProfileStore store_;
    bool positionsStale_ = true;
    bool valuesStale_ = true;
    /// That of the features when they were last sampled.
    uint64_t sampledRevision_ = 0;
    uint64_t generation_ = 0;
    api::Lines sampleLines_;
};

} // namespace hx::region
