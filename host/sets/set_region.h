#pragma once

#include "host/sets/set_layout.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/set_region.h"

namespace hx::host {

/// A face for sections that the set owns. It keeps the set alive.
ComPtr<IHxSetRegion> MakeSetRegion(api::ImageSet set, SetSections& sections);

/// The sections of a region; all of every dimension for null.
SetSections SectionsOf(const api::SetRegion& region);

} // namespace hx::host
