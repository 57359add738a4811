/*
 * Declares the collection of regions, which adds shapes, holes and splitting to what the features
 * base offers. It owns a measurement engine and a lazily made collection of holes; both depend on
 * the current regions and are reset together by ResetMeasureData().
 */
#pragma once

#include "HxRegionLib/features/features_face.h"
#include "HxRegionLib/measures/engine/region_engine.h"

namespace hx::region {

/// HxRegions.
class CHxRegions final : public tCHxFeatures<IHxRegions2> {
public:
    CHxRegions() : tCHxFeatures(CLSID_HxRegions, hxftEmptyRegions) {}

    CHxRegionEngine& Engine() { return engine_; }
    // Clears the engine's results, and empties the holes without releasing their object, so
    // references to it stay usable.
    void ResetMeasureData() override;

    HRESULT SetBox(LONG index, float left, float top, float right, float bottom) override;
    HRESULT SetEllipse(LONG index, double x, double y, double major, double minor,
                       double degrees) override;
    HRESULT GetEllipse(LONG index, double* x, double* y, double* major, double* minor,
                       double* degrees) override;
    HRESULT UpdateCount(LONG* count) override;
    HRESULT FillHoles() override;
    HRESULT FilterOutlines(LONG filterSize) override;
    HRESULT get_Holes(IHxRegions** holes) override;
    // Takes null or an empty collection as a request to fill all holes.
    HRESULT put_Holes(IHxRegions* holes) override;
    HRESULT get_NestedWithin(VARIANT selector, VARIANT* enclosing) override;
    HRESULT SetRotatableBox(LONG index, VARIANT bounds, double degrees) override;
    HRESULT GetRotatableBox(LONG index, VARIANT* bounds, double* degrees) override;
    HRESULT SetRoundedRect(LONG index, VARIANT bounds, VARIANT roundness, double degrees) override;
    HRESULT GetRoundedRect(LONG index, VARIANT* bounds, VARIANT* roundness,
                           double* degrees) override;
    HRESULT SplitRegion(VARIANT lines, VARIANT selector, VARIANT options, LONG* count) override;

private:
    // The common path of the box setters: it stores the shape and announces it under the ID of the
    // calling method.
    void SetShape(hxRegionLibPropertyIDs id, LONG index, const Box& box);
    CHxFeaturesImpl& DerivedHoles();

    CHxRegionEngine engine_;
    // Null until DerivedHoles() first runs.
    ComPtr<CHxFeaturesImpl> holes_;
    /// The change stamp of the regions that `holes_` were derived from.
    std::optional<uint32_t> holesStamp_;
};

} // namespace hx::region
