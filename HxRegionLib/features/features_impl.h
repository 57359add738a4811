#pragma once

#include "HxRegionLib/features/feature_events.h"
#include "HxRegionLib/features/model/feature_sets.h"
#include "HxRegionLib/features/point_store.h"
#include "common/objects/image_operator.h"
#include "common/values/selector.h"
#include "interfaces/HxRegionLib/features.h"
#include "interfaces/host/undoable.h"

namespace hx::region {

class FeatureDisplay;

/// The core of HxRegions, HxLines and HxPoints: their features, and what ties those to the host.
/// It is what the rest of the library works with, where a client uses IHxFeatures:
///
///     const auto core = CHxFeaturesImpl::FromFeaturesObject(features.Get());
///     const CHxScanList& pixels = core->Data().GetScanList();
///
/// Whoever changes Data() also announces the change through Events().
class CHxFeaturesImpl : public Implements<CHxImageOperator, IHxUndoable, ConnectionPointContainer,
                                          Implementation<CHxFeaturesImpl>>,
                        private FeaturesOwner {
public:
    static constexpr IID kImplementationIid = Guid("7B1E5C51-6F0A-4D38-A9C4-2E8D31F7B604");

    CHxFeaturesImpl(const HXU::DispatchIdentity& identity, hxFeaturesType family);
    ~CHxFeaturesImpl() override;

    /// Throws E_POINTER for no object, and E_FAIL for one that is not this library's.
    static ComPtr<CHxFeaturesImpl> FromFeaturesObject(IUnknown* object);

    CHxFeaturesData& Data() { return data_; }
    const CHxFeaturesData& Data() const { return data_; }
    FeatureDisplay& Display() { return *display_; }
    FeatureEvents& Events() { return events_; }
    api::Features AsFeatures() const { return api::Features::Query(ControllingUnknown()); }

    /// The features that a Selector names; it may be an object that covers them.
    HXU::CHxSelector Select(const VARIANT& selector, LONG defaultSelect = hxfsSelected) const;

    // Surroundings

    /// The image or image set that an argument holds or names, by default the collection's own.
    /// Null when there is none.
    api::Dispatch ResolveImage(const VARIANT& image) const;
    CHxRect ParentImageBounds() const override;

    /// The collection's own calibration, or else its image's, or null.
    api::SpatialCalib GetSpatialCalibration() const;
    void SetSpatialCalibration(const api::SpatialCalib& calibration);

    /// What a pixel measures.
    Scale PixelScale(Units units) const;

    /// Up to date when it is handed out; keep it only while nothing changes.
    const PointStore& Points(Units units) const;

    /// Drops what is kept for measurements. An override calls the base.
    virtual void ResetMeasureData();

    // Changes, which are announced.

    void SetOptionFlags(hxOptionFlags mask, hxOptionFlags value);

    /// Replaces the features by one for each connected part of the list; `id` is the member that
    /// the events name.
    void SetFromScanList(CHxScanList list, hxSetFromMaskMethod method, hxRegionLibPropertyIDs id);

    hxSetFromMaskMethod DefaultMaskMethod() const { return maskMethod_; }
    void SetDefaultMaskMethod(hxSetFromMaskMethod method);

    // Copies

    /// Whether copies keep their look, by hxofCopyDisplayedObjects.
    Appearance AppearanceOfCopies() const;

    /// A new collection of the same class under this one, with the flagged features or with all.
    /// `id` is the member that asks for it.
    ComPtr<CHxFeaturesImpl> CreateCopy(hxRegionLibPropertyIDs id, const FeatureFlags* selection,
                                       Appearance appearance) const;

    /// The collection in a source argument. With hxofClipToParentImage it may be a clipped copy.
    ComPtr<CHxFeaturesImpl> ResolveSourceFeatures(const VARIANT& source) const;

    /// Becomes a copy of the collection in the argument, and announces that.
    void AssignFrom(const VARIANT& source, Appearance appearance);

    /// Whether these are the holes of other regions.
    bool IsHoles() const { return isHoles_; }
    void MarkAsHoles() { isHoles_ = true; }

    // What the display goes by

    /// More features than this are not shown at once, unless it is 0 or 1.
    LONG DisplayFeaturesLimit() const;
    /// A negative limit leaves it to the host's setting.
    void SetDisplayLimit(LONG limit) { displayLimit_ = limit; }

    /// The view in which the user draws, or null. No reference is held.
    IUnknown* UserCreateView() const { return userCreateView_; }
    void SetUserCreateView(IUnknown* view) { userCreateView_ = view; }

    // IHxUndoable
    HRESULT UndoSnapshot(hxUndoFlags* flags, VARIANT* state) override;
    HRESULT UndoRestore(VARIANT state, hxUndoFlags flags) override;

protected:
    void FinalRelease() noexcept override;

private:
    void TakeFeaturesOf(const CHxFeaturesImpl& source, const FeatureFlags* selection,
                        hxOptionFlags keptOptions, Appearance appearance);

    CHxFeaturesData data_;
    std::unique_ptr<FeatureDisplay> display_;
    FeatureEvents events_{*this, *this};
    api::SpatialCalib calibration_;
    mutable PointStore pixelPoints_{data_};
    mutable PointStore calibratedPoints_{data_};
    hxSetFromMaskMethod maskMethod_ = hxsfmmDefault;
    LONG displayLimit_ = -1;
    IUnknown* userCreateView_ = nullptr;
    bool isHoles_ = false;
};

} // namespace hx::region
