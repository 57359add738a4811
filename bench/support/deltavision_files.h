#pragma once

// DeltaVision files that the benchmarks of the stream and of the set plug-in share.

#include "platform/files/temporary.h"

#include <cstdint>

namespace hx::bench {

/// A file of `sections` Z positions of one byte each, of one wavelength of light: the most planes
/// that a file of its size can hold.
TemporaryFile ManySectionsDv(std::int32_t sections);

} // namespace hx::bench
