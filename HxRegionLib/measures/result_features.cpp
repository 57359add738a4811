/*
 * Replaces the contents of a result collection with computed points, outlines, ellipses or an arc.
 * Each function passes a callback to Refill, which empties the collection, lets the callback add
 * the new features and then sends one notification for the whole change.
 */
#include "HxRegionLib/measures/result_features.h"

#include "HxRegionLib/features/feature_editing.h"
#include "HxRegionLib/features/lines.h"
#include "HxRegionLib/features/model/feature_shaping.h"

namespace hx::region {
namespace {

/// `fill(core)` adds `count` features to a collection that has none.
template <class Fill>
void Refill(const api::Features& result, size_t count, hxRegionLibPropertyIDs member, Fill fill)
{
    const auto core = CHxFeaturesImpl::FromFeaturesObject(result.Get());
    if (count == 0)
        return ResetCollection(*core);

    // The callbacks append at the current count, so the old features have to be gone before they
    // run.
    core->Data().ResetFeatures();
    // A failure leaves the collection changed too.
    const HRESULT outcome = ToHResult([&] { fill(*core); });
    // Sent before the outcome is checked, so that listeners also hear of a collection that was
    // only partly filled. Check then reports the failure to the caller.
    core->Events().NotifyRestructured(member, core->Data().Count());
    Check(outcome);
}

// An outline without points adds a bare record to hold its index. A union collection gets nothing
// for it.
void AppendOutline(CHxFeaturesData& data, PointSpan outline)
{
    if (!outline.empty())
        return AddFeature(data, data.Count(), outline);
    if (!data.IsUnion())
        data.Append({NewFeatureRecord(data.Options())});
}

} // namespace

void StoreResultPoints(const api::Features& result, PointSpan points)
{
    // The count is that of the points here; Refill only compares it with 0.
    Refill(result, points.size(), ID_IHxFeatures_SetFeaturePoints,
           [&](CHxFeaturesImpl& core) { AddFeature(core.Data(), kAllFeatures, points); });
}

void StoreResultOutlines(const api::Features& result, std::span<const Polyline> outlines)
{
    Refill(result, outlines.size(), ID_IHxFeatures_SetFeaturePoints, [&](CHxFeaturesImpl& core) {
        for (const Polyline& outline : outlines)
            AppendOutline(core.Data(), outline);
    });
}

void StoreResultEllipses(const api::Features& result, std::span<const Ellipse> ellipses)
{
    Refill(result, ellipses.size(), ID_IHxRegions_SetEllipse, [&](CHxFeaturesImpl& core) {
        for (const Ellipse& ellipse : ellipses)
            SetEllipseFeature(core.Data(), core.Data().Count(), ellipse);
    });
}

void StoreResultArc(const api::Features& result, const Arc& arc)
{
    Refill(result, 1, ID_IHxFeatures_SetFeaturePoints, [&](CHxFeaturesImpl& core) {
        AppendOutline(core.Data(), arc.points);
        // The line must exist before the arc data is set on it. The cast throws if the collection
        // does not hold lines.
        if (arc.geometry)
            dynamic_cast<CHxLines&>(core).SetBestFitArcData(*arc.geometry);
    });
}

} // namespace hx::region
