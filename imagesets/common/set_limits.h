#pragma once

#include "common/values/set_limits.h"

namespace hx::imagesets {

/// The host's limits on one set; a file that claims more is refused before anything is made for
/// it.
using HXU::kFileChannelLimit;
using HXU::kSetChannelLimit;
using HXU::kSetPlaneLimit;

} // namespace hx::imagesets
