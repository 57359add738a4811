/*
 * Supplies a display that draws nothing: a single function-local static object, created on the
 * first call and handed out by reference, so that a collection without a view can call its display
 * without testing for null.
 */
#include "HxRegionLib/features/model/features_display.h"

namespace hx::region {
namespace {

class Invisible final : public FeaturesDisplay {
public:
    void AfterChange(int32_t, int32_t, Existing) noexcept override {}
    void UpdateDisplayedInPlace(int32_t) noexcept override {}
    void ShowReshaped(int32_t) noexcept override {}
    void RemoveDisplayedObjects(FeatureRecord&) noexcept override {}
    bool CopyFeatureAppearance(int32_t, CHxFeaturesData&, int32_t) override { return false; }
    void OnOptionsChanged(hxOptionFlags) override {}
    bool HasOverlays() const override { return false; }
};

} // namespace

FeaturesDisplay& NoDisplay()
{
    static Invisible invisible;
    return invisible;
}

} // namespace hx::region
