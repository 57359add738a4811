/*
 * Turns the host's overlay events into edits of the features through the functions of user_edits.
 * Handlers other than ObjectDetached pass through ApplyUnlessOwn, which ignores events raised
 * while the library itself updates the display; a removal during such an update still unlinks the
 * object. Each handler reports S_OK.
 */
#include "HxRegionLib/features/display/overlay_sink.h"

#include "HxRegionLib/features/display/user_edits.h"
#include "HxRegionLib/features/features_impl.h"
#include "platform/automation/error_info.h"

namespace hx::region {

template <class Edit>
HRESULT OverlaySink::ApplyUnlessOwn(Edit edit) noexcept
{
    // Without this test, the library's own drawing would come back as user edits.
    if (!display_ || DisplayUpdateGuard::IsRaised())
        return S_OK;
    // A handler of the collection's events may let go of the collection.
    const api::Features features = display_->Features().AsFeatures();
    // Exceptions end here, because the method is noexcept and the host gets S_OK in either case.
    if (FAILED(ToHResult([&] { edit(*display_); })))
        TakeThreadError();
    return S_OK;
}

HRESULT OverlaySink::ObjectCreated(IHxGraphOverlay* overlay, IHxGraphObj* object)
{
    return ApplyUnlessOwn(
        [&](FeatureDisplay& display) { OnGraphObjCreated(display, overlay, object, true); });
}

HRESULT OverlaySink::ObjectChanged(IHxGraphOverlay* overlay, IHxGraphObj* object)
{
    return ApplyUnlessOwn(
        [&](FeatureDisplay& display) { OnGraphObjChanged(display, overlay, object, false); });
}

HRESULT OverlaySink::ObjectDragged(IHxGraphOverlay* overlay, IHxGraphObj* object)
{
    return ApplyUnlessOwn(
        [&](FeatureDisplay& display) { OnGraphObjChanged(display, overlay, object, true); });
}

HRESULT OverlaySink::ObjectPropertyChanged(IHxGraphOverlay* overlay, IHxGraphObj* object, LONG id)
{
    // The angle is the one property that counts as a change of shape.
    if (id != IHxGraphObj::kIdAngle)
        return S_OK;
    return ApplyUnlessOwn([&](FeatureDisplay& display) {
        // This event does not say whether a drag is going on, so the overlay's state is asked.
        const bool dragging = HasAny(api::GraphOverlay(overlay).State(), hxovDragging);
        OnGraphObjChanged(display, overlay, object, dragging);
    });
}

HRESULT OverlaySink::ObjectRemoved(IHxGraphOverlay* overlay, IHxGraphObj* object)
{
    // Whoever deletes an object while the library is at work must not leave a feature linked to it.
    if (DisplayUpdateGuard::IsRaised())
        return ObjectDetached(overlay, object);
    return ApplyUnlessOwn([&](FeatureDisplay& display) { OnGraphObjRemoved(display, object); });
}

HRESULT OverlaySink::ObjectDetached(IHxGraphOverlay*, IHxGraphObj* object)
{
    ToHResult([&] {
        // Only the link is cut; the feature stays. Objects that belong to another display are
        // ignored.
        if (display_ && FeatureDisplay::Of(object) == display_)
            display_->UnlinkGraphObjFromFeature(object);
    });
    return S_OK;
}

} // namespace hx::region
