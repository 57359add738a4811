#pragma once

#include "common/progress/progress_meter.h"
#include "imagesets/HxImageSetFileTifLib/plugin/tiff_source.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_set.h"

#include <memory>
#include <vector>

namespace hx::tifset {

/// What the plug-in lends the making of images.
struct ImageMaking {
    const api::Engine& engine;
    IDispatch* parent;
    /// The plug-in object, which each storage holds.
    IUnknown* plugin;
    HXU::CHxProgressMeter& progress;
};

/// Makes one image per channel of the source's set, each over a storage that reads its frames when
/// the host asks for them, and adds them to `set` if one is given. E_ABORT when the user cancels;
/// the images made by then stay with the host.
std::vector<api::Image> CreateTiffImages(const ImageMaking& making,
                                         const std::shared_ptr<TiffSetSource>& source,
                                         const api::ImageSet& set, LONG flags);

} // namespace hx::tifset
