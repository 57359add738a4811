#pragma once

#include "interfaces/host/graph_overlay.h"
#include "platform/typelib/dispatch_impl.h"

namespace hx::region {

class FeatureDisplay;

/// Hears what happens in the overlays of a display. An edit that cannot be applied is dropped,
/// since there is nobody to tell.
class OverlaySink : public DispatchImpl<_IHxGraphOverlayEvents> {
public:
    HRESULT ObjectCreated(IHxGraphOverlay* overlay, IHxGraphObj* object) override;
    HRESULT ObjectChanged(IHxGraphOverlay* overlay, IHxGraphObj* object) override;
    HRESULT ObjectDragged(IHxGraphOverlay* overlay, IHxGraphObj* object) override;
    HRESULT ObjectPropertyChanged(IHxGraphOverlay* overlay, IHxGraphObj* object, LONG id) override;
    HRESULT ObjectRemoved(IHxGraphOverlay* overlay, IHxGraphObj* object) override;
    HRESULT ObjectDetached(IHxGraphOverlay* overlay, IHxGraphObj* object) override;

protected:
    /// Null once the features are gone.
    FeatureDisplay* display_ = nullptr;

private:
    template <class Edit>
    HRESULT ApplyUnlessOwn(Edit edit) noexcept;
};

} // namespace hx::region
