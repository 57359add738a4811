#pragma once

#include "host/images/host_image.h"
#include "interfaces/host/image_data.h"

namespace hx::host {

/// The image that an operator works on: its argument or, when that is missing, the nearest image
/// above the operator in the tree. Throws when there is neither.
ComPtr<HostImage> ImageFor(const HXU::CHxHasObjectImpl& operatorObject, const VARIANT& argument);

} // namespace hx::host

namespace hx::host {

/// A view as it is, or the current frame of an image as a view of its own type.
api::ImageData ViewOf(const VARIANT& argument);

} // namespace hx::host
