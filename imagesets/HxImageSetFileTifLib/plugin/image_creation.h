#pragma once

#include "common/progress/progress_meter.h"
#include "imagesets/HxImageSetFileTifLib/plugin/tiff_source.h"
#include "imagesets/common/set_routines.h"
#include "imagesets/common/set_storage.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_set.h"

#include <array>
#include <functional>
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
    /// Kept by the plug-in for the file that it reads; null for calibrations of the images' own.
    imagesets::RaisedSignedCalibrations* signedCalibrations = nullptr;
};

/// What the images of a set's channels share.
struct ChannelImages {
    std::u16string setName;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t frames = 0;
    api::PixelType type;
    /// Of the signed samples that the frames hold raised, which calibrate the images; 0 for none.
    int signedBits = 0;
    /// Of Z positions, scan positions, sites and time points: the extent of each image in its set.
    std::array<LONG, 4> otherLengths{1, 1, 1, 1};
};

/// The image of channel c over a new storage of `reader`. With a channel name it is named for the
/// channel, else for the set; with a set it is added to it. `bytes` grows by the storage's size.
api::Image MakeChannelImage(const ImageMaking& making, const ChannelImages& images,
                            const std::shared_ptr<imagesets::SetFrameReader>& reader,
                            const api::ImageSet& set, std::int32_t c,
                            std::u16string_view channelName, LONG flags, std::int64_t& bytes);

/// Runs `make` for the channels in one level of progress, until it answers false. A cancel throws
/// E_ABORT once the channel in hand is made.
void ForEachChannel(HXU::CHxProgressMeter& progress, std::int32_t channels,
                    const std::function<bool(std::int32_t)>& make);

/// Makes one image per channel of the source's set, each over a storage that reads its frames when
/// the host asks for them, and adds them to `set` if one is given. E_ABORT when the user cancels;
/// the images made by then stay with the host.
std::vector<api::Image> CreateTiffImages(const ImageMaking& making,
                                         const std::shared_ptr<TiffSetSource>& source,
                                         const api::ImageSet& set, LONG flags);

} // namespace hx::tifset
