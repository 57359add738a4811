/*
 * Edits a whole collection or a selected part of it, and tells clients what happened. Most
 * functions let the model change the data, then fire one event, and fire none when the model
 * reports no change. The event depends on what can still be named: an index for an addition or
 * removal, or a restructuring when the old indexes no longer hold. Copies are made by the core and
 * leave the source as it was.
 */
#include "HxRegionLib/features/feature_editing.h"

#include "HxRegionLib/features/messages.h"
#include "HxRegionLib/features/model/feature_edits.h"
#include "HxRegionLib/features/model/feature_queries.h"
#include "common/host_access/aoi.h"
#include "common/values/variant.h"

namespace hx::region {
namespace {

/// How events name the features of a collection of this size.
LONG OnlyOrAll(LONG count)
{
    // A single feature is named by its index 0; for 0 or 3 features the answer is kAllFeatures.
    return count == 1 ? 0 : kAllFeatures;
}

CHxScanList BorderArea(const CHxFeaturesImpl& core, const VARIANT& border)
{
    // Without a border argument the image's edges serve, and having no image is an error.
    if (IsMissing(border))
        return CHxScanList::FromRect(RequireImageBounds(core, border));

    const auto regions =
        CHxFeaturesImpl::FromFeaturesObject(HXU::VariantRequireObject<IHxRegions>(border).Get());
    const CHxFeaturesData& data = regions->Data();
    // A border collection without features is represented by the rectangle of its mask. If that is
    // empty too, or if there are features, the scan list is used.
    const CHxRect standIn = data.Count() == 0 ? MaskBounds(data) : CHxRect{};
    return standIn.IsEmpty() ? data.GetScanList() : CHxScanList::FromRect(standIn);
}

} // namespace

void ResetCollection(CHxFeaturesImpl& core)
{
    // Resetting twice is silent. A collection can also be empty without being reset, which is the
    // case of count 0 below.
    if (core.Data().IsReset())
        return;
    // Read before the reset, since the event has to name what was there.
    const LONG count = core.Data().Count();
    core.Data().ResetFeatures();
    // No feature went away, so only a property change is announced and the measured data stays.
    if (count == 0)
        return core.Events().NotifyPropertyChanged(ID_IHxFeatures_Reset);
    core.ResetMeasureData();
    core.Events().NotifyFeatureRemoved(ID_IHxFeatures_Reset, OnlyOrAll(count));
}

void RemoveBySelector(CHxFeaturesImpl& core, const VARIANT& selector)
{
    CHxFeaturesData& data = core.Data();
    const HXU::CHxSelector selection = core.Select(selector);
    Removal removal;
    if (selection.IsSingle())
        removal = data.RemoveFeatureAt(selection.FirstIndex());
    else if (selection.IsList())
        removal = data.Remove(FlagsOf(data, selection.ValidList()));
    else
        removal = data.Remove(FlagsBySelection(data, false));
    // An empty removal, as when nothing matched, fires no event.
    if (removal)
        core.Events().NotifyFeatureRemoved(ID_IHxFeatures_RemoveFeature, removal.index);
}

void MoveCollection(CHxFeaturesImpl& core, CHxPointF delta)
{
    CHxFeaturesData& data = core.Data();
    // A zero shift of existing features is dropped. An empty collection goes on to Move even then.
    if (data.Count() > 0 && delta == CHxPointF{})
        return;
    // Moving can change the options as a side effect. Comparing before and after lets that be
    // announced too, ahead of the coordinates.
    const hxOptionFlags options = data.Options();
    data.Move(delta);
    if (data.Options() != options)
        core.Events().NotifyPropertyChanged(ID_IHxFeatures_OptionFlags);
    core.Events().NotifyCoordinatesChanged(ID_IHxFeatures_Move, OnlyOrAll(data.Count()));
}

bool ClipCollection(CHxFeaturesImpl& core, const CHxRect& rect)
{
    // False tells the caller that nothing changed, and no event is fired.
    if (!ClipFeatures(core.Data(), rect))
        return false;
    core.Events().NotifyRestructured(ID_IHxFeatures_Clip, core.Data().Count());
    return true;
}

void MergeCollection(CHxFeaturesImpl& core, const VARIANT& source)
{
    CHxFeaturesData& data = core.Data();
    // Without a source the collection merges its own overlapping features.
    if (IsMissing(source)) {
        if (MergeOverlapping(data))
            core.Events().NotifyRestructured(ID_IHxFeatures_Merge, data.Count());
        return;
    }

    const ComPtr<CHxFeaturesImpl> other = core.ResolveSourceFeatures(source);
    const LONG added = other->Data().Count();
    if (added == 0)
        return;
    Merge(data, other->Data());
    const LONG count = data.Count();
    // More than one feature contradicts the one-feature option, so it is cleared before handlers
    // of the merge event run.
    if (count > 1)
        core.SetOptionFlags(hxofOneFeatureOnly, hxofNoFlags);
    // Outside the union form the new features stand at the end: 3 features and 2 added give a
    // count of 5 and an event for index 3 with 2 features. In union form no such range can be
    // named.
    if (data.IsUnion())
        core.Events().NotifyRestructured(ID_IHxFeatures_Merge, count);
    else
        core.Events().NotifyFeatureAdded(ID_IHxFeatures_Merge, count - added, added);
}

void MaskOffCollection(CHxFeaturesImpl& core, const VARIANT& source)
{
    CHxFeaturesData& data = core.Data();
    if (!MaskOff(data, core.ResolveSourceFeatures(source)->Data()))
        return;
    // In union form the collection is announced as restructured; otherwise the event gives
    // kAllFeatures instead of a particular index.
    if (data.IsUnion())
        core.Events().NotifyRestructured(ID_IHxFeatures_MaskOff, data.Count());
    else
        core.Events().NotifyFeatureRemoved(ID_IHxFeatures_MaskOff, kAllFeatures);
}

void IntersectCollection(CHxFeaturesImpl& core, const VARIANT& source)
{
    if (Intersect(core.Data(), core.ResolveSourceFeatures(source)->Data()))
        core.Events().NotifyRestructured(ID_IHxFeatures_Intersect, core.Data().Count());
}

void CleanUpCollection(CHxFeaturesImpl& core, const VARIANT& border, hxRegionBorders sides,
                       LONG minimumSize)
{
    // Zero is allowed; a negative size is refused before the data is touched.
    Require(minimumSize >= 0, E_INVALIDARG, "The minimum size is negative.");
    const Removal removal =
        CleanUpBordersAndNoise(core.Data(), BorderArea(core, border), sides, minimumSize);
    if (removal)
        core.Events().NotifyFeatureRemoved(ID_IHxFeatures_CleanUpBordersAndNoise, removal.index);
}

api::Features DuplicateCollection(const CHxFeaturesImpl& core)
{
    // The null means that no features are filtered out.
    const auto copy = core.CreateCopy(ID_IHxFeatures_Duplicate, nullptr, core.AppearanceOfCopies());
    const CHxRect image = core.ParentImageBounds();
    // Clipping happens on the copy, so the source keeps its full shapes. With empty image bounds
    // it is skipped, as there is nothing to clip to.
    if (core.Data().HasOption(hxofClipToParentImage) && !image.IsEmpty())
        ClipFeatures(copy->Data(), image);
    return copy->AsFeatures();
}

api::Features CopyBySelector(const CHxFeaturesImpl& core, const VARIANT& selector,
                             Appearance appearance)
{
    const HXU::CHxSelector selection = core.Select(selector, hxfsAll);
    // For a whole selection this is the constant that was passed; otherwise it is a feature index.
    // Values below hxfsDeselected are unknown constants.
    const LONG constant = selection.FirstIndex();
    Require(constant >= hxfsDeselected, kUnknownFeatureSelect);
    // A list in which no index is valid is an error, not an empty copy.
    Require(selection.IsWhole() || selection.ValidCount() > 0, E_INVALIDARG,
            "The Selector names no feature.");

    // Stays unset for hxfsAll, which becomes a null pointer and copies everything. The flags are
    // kept in this variable because CreateCopy gets only their address.
    std::optional<FeatureFlags> flags;
    if (!selection.IsWhole())
        flags = FlagsOf(core.Data(), selection.ValidList());
    else if (constant != hxfsAll)
        flags = FlagsBySelection(core.Data(), constant == hxfsSelected);
    return core.CreateCopy(ID_IHxFeatures_GetFeatures, flags ? &*flags : nullptr, appearance)
        ->AsFeatures();
}

// Throws kNoParentImage when no image can be resolved, so that callers never go on with made-up
// bounds.
CHxRect RequireImageBounds(const CHxFeaturesImpl& core, const VARIANT& image)
{
    const api::Dispatch resolved = core.ResolveImage(image);
    Require(resolved, kNoParentImage);
    return HXU::GetImageBounds(resolved.Get());
}

} // namespace hx::region
