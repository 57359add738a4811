#pragma once

#include "host/images/host_image.h"

namespace hx::host {

/// Replaces the groups of what is known about `target` that `mask` names (hxImageMetadata) by
/// those of `source`. Frame j of the target takes those of frame `sourceFrames[j]`; frames beyond
/// the list keep theirs. Calibrations are shared.
void CopyMetadataGroups(HostImage& source, HostImage& target, LONG mask,
                        std::span<const int> sourceFrames);

} // namespace hx::host
