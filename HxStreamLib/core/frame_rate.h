#pragma once

#include "interfaces/host/image.h"

namespace hx::stream {

/// The FramesPerSecond of an image; 0 if it has none.
double FrameRateOf(const api::Image& image);

} // namespace hx::stream
