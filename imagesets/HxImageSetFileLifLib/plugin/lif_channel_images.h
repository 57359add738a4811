#pragma once

#include "imagesets/HxImageSetFileLifLib/plugin/lif_set.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_set.h"

namespace hx::imagesets {

/// What the images of a set are made with.
struct LifImageMaking {
    api::Engine engine;
    IUnknown* parent = nullptr;
    /// Held by every storage, so that it outlives the images that read through it.
    IUnknown* plugin = nullptr;
    LONG flags = 0;
};

/// Makes the images of a set, one for each channel, and lays them over the set. With
/// hxicfFramesOnDemand each reads its frames through a storage of its own from `reader`.
std::vector<api::Image> CreateLifChannelImages(const api::ImageSet& set, const LifSet& lif,
                                               const LifImageMaking& making,
                                               const std::shared_ptr<LifFrameReader>& reader);

} // namespace hx::imagesets
