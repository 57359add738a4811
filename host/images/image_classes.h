#pragma once

// What the image side adds to the host's server.

#include "common/module/module.h"
#include "interfaces/host/images.h"

namespace hx::host {

extern const HXU::ClassEntry kPixelTypeClass;
extern const HXU::ClassEntry kPseudoColorClass;
extern const HXU::ClassEntry kDyeListClass;
extern const HXU::ClassEntry kLensListClass;

/// An empty list, to which the engine gives an item.
ComPtr<IHxImages> MakeImageList();

} // namespace hx::host
