#pragma once

#include "HxRegionLib/segmentation/label_workspace.h"
#include "interfaces/host/image.h"

namespace hx::region {

/// The arguments of IHxBitMask3D::Create3DLabeledImage. The references are read, and on success
/// receive what was used.
struct LabeledImageRequest {
    std::u16string_view name;
    LONG creationFlags;
    LONG& quickType;
    VARIANT& frames;
    VARIANT& rect;
    VARIANT& selector;
};

/// Draws the labels of a stack into a new image of the host that `owner` belongs to. A cancel is no
/// failure: it leaves the later frames black, and shows in the status of the workspace.
api::Image CreateLabeledImage(Label3DWorkspace& workspace, const LabeledImageRequest& request,
                              IUnknown* owner);

} // namespace hx::region
