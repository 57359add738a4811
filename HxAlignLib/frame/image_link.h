#pragma once

#include "interfaces/host/image.h"
#include "interfaces/host/item.h"

namespace hx::align {

/// The nearest image above an item in the host's tree: the image that an operator on it works on,
/// when its caller names none. Null without one.
api::Image ImageAbove(api::ObjMgrItem item);

} // namespace hx::align
