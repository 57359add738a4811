#pragma once

#include "host/images/host_image.h"

namespace hx::host {

/// The image that an operator works on: its argument or, when that is missing, the nearest image
/// above the operator in the tree. Throws when there is neither.
ComPtr<HostImage> ImageFor(const HXU::CHxHasObjectImpl& operatorObject, const VARIANT& argument);

} // namespace hx::host
