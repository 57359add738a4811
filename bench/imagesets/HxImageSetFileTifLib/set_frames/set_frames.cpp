// Usage: tif_set_frames SET ORDER
// Opens SET as an image set and views each frame whose number ORDER lists, one number a line,
// counting the frames of one channel after those of the one before.

#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/set_location.h"
#include "platform/files/paths.h"

#include <fmt/format.h>

#include <fstream>
#include <vector>

namespace hx {
namespace {

// Asks the set for one image per channel, in channel order, so that an image's index in the result
// is its channel number. Run relies on that order when it turns a frame number into a channel.
std::vector<api::Image> ChannelImages(const api::ImageSet& set)
{
    std::vector<api::Image> images;
    for (LONG c = 0; c < set.Length(hxsdChannel, {}); ++c) {
        const auto location = api::ImageSetLocations::Create(CLSID_HxImageSetLocations);
        location.SetIndex(hxsdChannel, c);
        images.push_back(set.FrameSource(location).Image());
    }
    return images;
}

int Run(const char* setPath, const char* orderPath)
{
    const api::Engine engine = api::Engine::Create(CLSID_HxApplication);
    const auto plugin = api::ImageSetFile::Create(u"HxImageSetFileTifLib.HxImageSetFileTif");
    plugin.SetParent(engine);
    api::ImageSets sets;
    plugin.Open(PathText(setPath), sets);
    const api::ImageSet set = sets.Item(Variant(LONG{0}));
    // Loading comes before ChannelImages, which asks the set for the images over its frames.
    plugin.LoadImageSet(Variant(set.Raw()), hxicfFramesOnDemand | hxicfHidden);
    const std::vector<api::Image> images = ChannelImages(set);
    // The first channel's count stands for every channel, so the set needs at least one channel,
    // and equal counts for the numbering to hold.
    const LONG perChannel = images.front().FrameCount();

    std::ifstream order(orderPath);
    // The loop ends at the end of the list or at the first entry that is not a number. With 10
    // frames a channel, 23 becomes channel 2, frame 3.
    for (LONG frame = 0; order >> frame;) {
        const api::ImageData view =
            images[frame / perChannel].CreateDataAccess(Variant::Missing(), -1, frame % perChannel);
        (void)view.RowPointer(0, hxdaRead);
    }
    return 0;
}

} // namespace
} // namespace hx

int main(int argc, char** argv)
{
    if (argc != 3) {
        fmt::print(stderr, "Usage: tif_set_frames SET ORDER\n");
        return 2;
    }
    try {
        return hx::Run(argv[1], argv[2]);
    } catch (const std::exception& error) {
        fmt::print(stderr, "tif_set_frames: {}\n", error.what());
        return 1;
    }
}
