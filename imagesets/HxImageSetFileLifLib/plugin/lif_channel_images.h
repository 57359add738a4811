#pragma once

#include "imagesets/HxImageSetFileLifLib/plugin/lif_set.h"
#include "imagesets/common/set_routines.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_set.h"

namespace hx::imagesets {

/// Makes the images of a set, one for each channel, and lays them over the set. With
/// hxicfFramesOnDemand each reads its frames through a storage of its own from `reader`.
std::vector<api::Image> CreateLifChannelImages(const api::ImageSet& set, const LifSet& lif,
                                               const SetImageMaking& making,
                                               const std::shared_ptr<LifFrameReader>& reader);

} // namespace hx::imagesets
