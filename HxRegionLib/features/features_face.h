/*
 * Puts one implementation of the shared feature members under each of the three collection
 * interfaces, so that regions, lines and points behave alike. The template adds the COM signatures
 * to the core inherited through CHxBasicFeaturesImpl, which holds the features, the calibration
 * and the events. Its own state is limited to an outline cache and a one-shot flag that links
 * SetFromMaskMethod with SourceFlags. The bodies live in the source file, which instantiates the
 * template for exactly the interfaces declared at the end.
 */
#pragma once

#include "HxRegionLib/features/basic_features.h"
#include "HxRegionLib/features/model/outline_forms.h"
#include "interfaces/HxRegionLib/regions.h"

namespace hx::region {

/// The members of IHxFeatures, for the interface `I` that derives from it.
template <class I>
class tCHxFeatures : public HXU::CHxOperator<I, CHxBasicFeaturesImpl> {
public:
    using CHxFeaturesImpl::Data;
    using CHxFeaturesImpl::Guarded;

    tCHxFeatures(REFCLSID clsid, hxFeaturesType family)
        : HXU::CHxOperator<I, CHxBasicFeaturesImpl>(clsid, family)
    {
    }

    HRESULT get_Selected(VARIANT selector, VARIANT* values) override;
    HRESULT put_Selected(VARIANT selector, VARIANT values) override;
    HRESULT get_OptionFlags(hxOptionFlags mask, hxOptionFlags* flags) override;
    HRESULT put_OptionFlags(hxOptionFlags mask, hxOptionFlags flags) override;
    HRESULT get_FeatureStatusFlags(VARIANT selector, hxFeatureStatusFlags mask,
                                   VARIANT* values) override;
    HRESULT put_FeatureStatusFlags(VARIANT selector, hxFeatureStatusFlags mask,
                                   VARIANT values) override;
    HRESULT get_Identifier(VARIANT selector, VARIANT* ids) override;
    HRESULT SelectorFromID(VARIANT ids, VARIANT* indices) override;
    HRESULT get_Type(VARIANT selector, VARIANT* types) override;
    HRESULT get_ChangeCounter(LONG* stamp) override;
    HRESULT get_Count(LONG* count) override;
    HRESULT RemoveFeature(VARIANT selector) override;
    HRESULT GetFeatures(VARIANT selector, VARIANT* copy) override;
    HRESULT AccessMaskedImageData(VARIANT type, LONG channel, LONG frame, VARIANT image,
                                  IHxImageData** view) override;
    HRESULT GetBounds(LONG* left, LONG* top, LONG* right, LONG* bottom) override;
    HRESULT GetFeatureBoundingBox(VARIANT selector, float* left, float* top, float* right,
                                  float* bottom) override;
    HRESULT GetFeaturePoints(LONG index, VARIANT* points, LONG* count) override;
    // `value` may be left out and then counts as 0.0.
    HRESULT GetFeaturePointsEx(LONG index, VARIANT* points, hxOutlineType type, VARIANT value,
                               hxGetFeaturePointsExFlags flags, LONG* count) override;
    HRESULT SetFeaturePoints(LONG index, VARIANT points) override;
    // `segments` must not be null: the call returns E_INVALIDARG at once in that case.
    HRESULT GetLineSegments(VARIANT* segments, LONG y, LONG xMin, LONG xMax, LONG* count) override;
    HRESULT Duplicate(VARIANT* copy) override;
    HRESULT get_IsEmpty(VARIANT_BOOL* empty) override;
    HRESULT get_IsReset(VARIANT_BOOL* reset) override;
    HRESULT Reset() override;
    HRESULT Move(float dx, float dy) override;
    HRESULT Clip(LONG left, LONG top, LONG right, LONG bottom) override;
    HRESULT Merge(VARIANT source) override;
    HRESULT MaskOff(VARIANT source) override;
    HRESULT Intersect(VARIANT source) override;
    HRESULT CleanUpBordersAndNoise(VARIANT border, hxRegionBorders sides,
                                   LONG minimumSize) override;
    HRESULT FeatureFromPoint(float x, float y, LONG* index) override;
    HRESULT get_SpatialCalibration(IHxSpatialCalib** calibration) override;
    HRESULT putref_SpatialCalibration(IHxSpatialCalib* calibration) override;
    HRESULT get_DisplayOverlays(IDisplayOverlays** overlays) override;
    // `objects` is set to null before the work starts, so it is defined even when the call fails.
    HRESULT get_DisplayedObjects(VARIANT selector, VARIANT overlay, VARIANT templateIds,
                                 hxDisplayedObjectsFlags flags,
                                 IDisplayedObjects** objects) override;
    HRESULT CopyFrom(VARIANT source) override;
    HRESULT CreateFeatureMask(hxFeatureMaskFlags flags, VARIANT selector, VARIANT bounds,
                              VARIANT image, VARIANT* mask) override;
    HRESULT ClipToImage(VARIANT image, VARIANT_BOOL* changed) override;
    HRESULT get_Signature(LONG index, LONG* signature) override;
    // Carries the display limit instead of flags, for a single call, after
    // hxsfmmGetOrSetNoDisplayLimit was put as SetFromMaskMethod. Reading and writing share that
    // flag, so whichever comes first uses it up.
    HRESULT get_SourceFlags(VARIANT selector, LONG mask, VARIANT* values) override;
    HRESULT put_SourceFlags(VARIANT selector, LONG mask, VARIANT values) override;
    HRESULT get_SourceData(LONG index, VARIANT* value) override;
    HRESULT put_SourceData(LONG index, VARIANT value) override;
    HRESULT get_AutoDisplay(VARIANT_BOOL* on) override;
    HRESULT put_AutoDisplay(VARIANT_BOOL on) override;
    HRESULT get_AutoDisplayOverlay(IHxGraphOverlay** overlay) override;
    // Only the closest point and the index are written in every successful call; distance, vertex
    // and direct need a hit. The selector limits which features are searched.
    HRESULT PointClosestToPoint(float x, float y, double* distance, float* closestX,
                                float* closestY, LONG* vertex, VARIANT_BOOL* direct,
                                VARIANT selector, VARIANT_BOOL calibrated, LONG* index) override;
    HRESULT DistanceToFeaturePoint(float x, float y, LONG index, LONG vertex,
                                   VARIANT_BOOL calibrated, double* distance) override;
    // A successful call need not write `vertex`, so clients should give it a value of their own
    // beforehand.
    HRESULT FeaturePointAtDistanceFromStart(double distance, LONG index, float* x, float* y,
                                            LONG* vertex, VARIANT_BOOL calibrated,
                                            VARIANT_BOOL* arrived) override;
    // hxsfmmDefault stands for the method last stored through put_SetFromMaskMethod.
    HRESULT SetFromMask(IHxBitMask* mask, hxSetFromMaskMethod method) override;
    HRESULT GetOrderedPosition(hxPositionOrdering ordering, VARIANT selector,
                               VARIANT* positions) override;
    HRESULT get_SetFromMaskMethod(hxSetFromMaskMethod* method) override;
    // Accepts one value that is not stored as a method but redirects the next SourceFlags call.
    HRESULT put_SetFromMaskMethod(hxSetFromMaskMethod method) override;
    HRESULT get_BoundingRect(VARIANT selector, VARIANT* rect) override;

private:
    // Filled and consulted through GetFeaturePointsEx alone, and kept per object so that
    // collections do not disturb each other.
    OutlineCache lastOutline_;
    /// The next use of SourceFlags concerns the display limit.
    bool displayLimitAccess_ = false;
};

// Keeps other source files from instantiating the class themselves; they link to the instances
// made beside the member bodies. The list must match the one there.
extern template class tCHxFeatures<IHxRegions2>;
extern template class tCHxFeatures<IHxLines>;
extern template class tCHxFeatures<IHxPoints>;

} // namespace hx::region
