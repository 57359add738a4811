#pragma once

#include "host/images/attribute_map.h"
#include "interfaces/host/attributes.h"

namespace hx::host {

/// A face for a map that belongs to `owner`, which it keeps alive.
ComPtr<IHxAttributes> MakeAttributes(IUnknown* owner, AttributeMap& map);

} // namespace hx::host
