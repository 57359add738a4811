/*
 * Declares the makers of the objects that show a set's planes.
 */
#pragma once

#include "host/sets/set_layout.h"
#include "interfaces/host/image_set.h"

namespace hx::host {

ComPtr<IHxFrameSource> MakeFrameSource(SetPlane plane);
ComPtr<IHxFrameSources> MakeFrameSources(SetPlanes planes);

} // namespace hx::host
