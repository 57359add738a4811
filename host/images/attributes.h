#pragma once

#include "host/images/attribute_map.h"
#include "host/images/host_image.h"
#include "interfaces/host/attributes.h"

namespace hx::host {

/// A face for a map that belongs to `owner`, which it keeps alive.
ComPtr<IHxAttributes> MakeAttributes(IUnknown* owner, AttributeMap& map);

/// A face for the values of a frame, which keeps its image alive.
ComPtr<IHxAttributes> MakeFrameAttributes(HostImage& image, int frame);

} // namespace hx::host
