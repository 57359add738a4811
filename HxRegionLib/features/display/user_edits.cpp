/*
 * Carries what happens to graphic objects over to the features: creation adds a feature, a change
 * rewrites its geometry, and removal deletes it. The data is changed first and the collection's
 * event fired afterwards, so that handlers see the finished state. Edits of regions in union form
 * first make the collection leave that form. The overlay's state supplies the flags sent with most
 * events.
 */
#include "HxRegionLib/features/display/user_edits.h"

#include "HxRegionLib/features/display/display_overlays.h"
#include "HxRegionLib/features/display/graph_geometry.h"
#include "HxRegionLib/features/features_impl.h"

namespace hx::region {
namespace {

// The flags describe the overlay's state at the time of the call, not the object, so they belong
// to the action now in progress.
hxFeaturesChangeMadeEnum GraphObjChangeFlags(const api::GraphObj& object)
{
    const hxOverlayState state = object.Overlay().State();
    hxFeaturesChangeMadeEnum flags = hxfcmNoChanges;
    SetFlags(flags, hxfcmUserEdit, HasAny(state, hxovUserEdit));
    SetFlags(flags, hxfcmDragging, HasAny(state, hxovDragging));
    SetFlags(flags, hxfcmCreationNotComplete, HasAny(state, hxovCreating));
    return flags;
}

/// Regions in union form have no shape of their own to edit. Leaving that form shows them anew, and
/// the edited object then takes the place of its new counterpart.
void LeaveUnionForm(FeatureDisplay& display, const api::GraphOverlay& overlay,
                    const api::GraphObj& object)
{
    if (!display.Data().IsUnion())
        return;
    // The index is read while the object is still linked, because the link is cut before the
    // option changes.
    const int32_t index = display.IndexOf(object);
    display.UnlinkGraphObjFromFeature(object);
    display.Data().SetOptions(hxofKeepRegionsAsUnion, hxofNoFlags);
    if (index != kNoFeature) {
        // Leaving the union form has shown this feature again in the overlay. That new object must
        // go before the edited one is tied to the feature, or the feature would be displayed
        // twice.
        display.RemoveDisplayedObjects(index, overlay.Raw());
        display.ApplyToGraphObj(index, object);
    }
}

/// The index Count appends a feature. Tells whether the object was of any use.
bool ApplyGraphObjToFeature(FeatureDisplay& display, const api::GraphOverlay& overlay,
                            const api::GraphObj& object, int32_t index)
{
    // Must be settled before ReadGeometry, which can raise the count. With 3 features, index 3 is
    // new and index 2 is a change.
    const bool isNew = index == display.Data().Count();
    {
        // The display must follow whatever the handlers of the events below do to the features.
        const auto handling = display.Handle(overlay.Raw());
        // Geometry that is of no use ends the edit without an event.
        if (!ReadGeometry(display.Data(), index, object))
            return false;
    }

    const hxFeaturesChangeMadeEnum flags = GraphObjChangeFlags(object);
    if (isNew) {
        // Ties the drawn object to its new feature before handlers hear of it.
        display.ApplyToGraphObj(index, object);
        display.Features().Events().NotifyFeatureAdded(ID_IHxFeatures_SetFeaturePoints, index, 1,
                                                       flags);
    } else {
        display.Features().Events().NotifyCoordinatesChanged(ID_IHxFeatures_SetFeaturePoints, index,
                                                             flags);
    }
    return true;
}

bool AddFeatureFrom(FeatureDisplay& display, const api::GraphOverlay& overlay,
                    const api::GraphObj& object)
{
    CHxFeaturesData& data = display.Data();
    const int32_t formerCount = data.Count();
    // A collection limited to one feature gives up its present content to the new object. The
    // reset is not announced here, since a successful addition brings its own event.
    const bool replaces = data.HasOption(hxofOneFeatureOnly) && !data.IsReset();
    if (replaces)
        data.ResetFeatures();

    bool added = false;
    // Failures are caught so that the removal below is still announced when the old features are
    // gone and no new one came.
    ToHResult([&] {
        LeaveUnionForm(display, overlay, object);
        added = ApplyGraphObjToFeature(display, overlay, object, data.Count());
    });
    if (replaces && data.Count() == 0) {
        // One former feature is named by index 0; with 3 of them the event says kAllFeatures.
        display.Features().Events().NotifyFeatureRemoved(
            ID_IHxFeatures_Reset, formerCount == 1 ? 0 : kAllFeatures, GraphObjChangeFlags(object));
    }
    return added;
}

} // namespace

bool OnGraphObjCreated(FeatureDisplay& display, const api::GraphOverlay& overlay,
                       const api::GraphObj& object, bool fromEvent)
{
    // Template identifiers act as sets of bits here.
    const LONG accepted = display.Overlays().AutoDisplayTemplate();
    const LONG drawnWith = object.TemplateID();
    // With accepted templates 5, an object drawn with 4 passes and one with 2 does not. Zero and
    // negative identifiers are refused first; a negative one such as -1 would match every bit.
    if (accepted <= 0 || drawnWith <= 0 || !HasAny(accepted, drawnWith))
        return false;

    if (!FeatureDisplay::Of(object))
        return AddFeatureFrom(display, overlay, object);
    // The object was already made a feature, for instance by OnGraphObjChanged during drawing. The
    // repeated event carries hxfcmDuplicateEvent, and the result stays false because nothing was
    // added.
    if (const int32_t index = display.IndexOf(object); index != kNoFeature && fromEvent) {
        display.Features().Events().NotifyFeatureAdded(ID_IHxFeatures_SetFeaturePoints, index, 1,
                                                       hxfcmDuplicateEvent | hxfcmUserEdit);
    }
    return false;
}

void OnGraphObjChanged(FeatureDisplay& display, const api::GraphOverlay& overlay,
                       const api::GraphObj& object, bool dragging)
{
    const CHxFeaturesData& data = display.Data();
    if (const int32_t index = display.IndexOf(object); index != kNoFeature) {
        LeaveUnionForm(display, overlay, object);
        // During an untracked drag the feature keeps its old points until a call arrives with
        // `dragging` false. The union form is left in either case.
        if (!dragging || HasAny(data.Record(index).status, hxfsfTrackDragging))
            ApplyGraphObjToFeature(display, overlay, object, index);
    } else if (!FeatureDisplay::Of(object) && data.HasOption(hxofDefaultTrackDragging)) {
        // An object without a feature is adopted while still being drawn, provided that its
        // template is accepted.
        OnGraphObjCreated(display, overlay, object, true);
    }
}

void OnGraphObjRemoved(FeatureDisplay& display, const api::GraphObj& object)
{
    // An object without a feature changes nothing and fires nothing.
    const int32_t index = display.IndexOf(object);
    if (index == kNoFeature)
        return;
    // The link goes first, so that removing the feature no longer finds this object attached to
    // it.
    display.UnlinkGraphObjFromFeature(object);
    CHxFeaturesData& data = display.Data();
    data.RemoveFeatureAt(index);

    const hxFeaturesChangeMadeEnum flags = GraphObjChangeFlags(object);
    // Losing the only feature of a one-feature collection counts as a reset, not as a collection
    // that was emptied. The event says so too, and of the flags it keeps only the user edit.
    if (data.HasOption(hxofOneFeatureOnly) && data.Count() == 0) {
        data.ResetFeatures();
        display.Features().Events().NotifyFeatureRemoved(ID_IHxFeatures_Reset, 0,
                                                         flags & hxfcmUserEdit);
    } else {
        display.Features().Events().NotifyFeatureRemoved(ID_IHxFeatures_RemoveFeature, index,
                                                         flags);
    }
}

} // namespace hx::region
