#pragma once

#include "imagesets/HxImageSetFileDm3Lib/plugin/dm_frame_reader.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_set.h"

#include <functional>
#include <vector>

namespace hx::dm3 {

/// What a set is described with.
struct DmSetMaking {
    std::u16string path;
    std::u16string baseName;
    /// Recorded on the set, so that the host can hand the set back to it.
    IUnknown* plugin = nullptr;
};

/// Fills in what the host shows of a record's set before a pixel is loaded.
void DescribeDmImageSet(const api::ImageSet& set, const DmImageRecord& record,
                        const DmSetMaking& making);

/// Of a set of the only image of its file that the host has made larger with the frames of
/// other files: takes the set's lengths into the record, with the file and plane of every frame.
/// False, and the record unchanged, for a set no larger than the image.
bool MapSetFrames(const api::ImageSet& set, DmImageRecord& record);

/// The host's pixel types that the images of a file's sets are made with, one for each DM data
/// type: the host takes the format from a type, and a storage only hands it back as its source.
class DmPixelTypes {
public:
    /// The type made for a data type before, or null.
    const api::PixelType* Find(std::uint32_t dataType) const;
    const api::PixelType& Add(std::uint32_t dataType, api::PixelType type);
    void Clear() { made_.clear(); }

private:
    std::vector<std::pair<std::uint32_t, api::PixelType>> made_;
};

/// What the images of a record are made with.
struct DmImageMaking {
    api::Engine engine;
    IUnknown* parent = nullptr;
    /// Held by every storage, so that it outlives the images that read through it.
    IUnknown* plugin = nullptr;
    LONG flags = 0;
    std::u16string baseName;
    /// Run when every storage of the images has closed.
    std::function<void()> storagesClosed;
    /// Shared by the images of every set of the file.
    DmPixelTypes* pixelTypes = nullptr;
};

/// Makes one image for each channel of a record, all of whose frames are read now, or with
/// hxicfFramesOnDemand when the host asks for them; with a set, lays them over it. 52013 for a
/// DM data type that the host cannot take.
std::vector<api::Image> CreateDmChannelImages(const api::ImageSet& set, DmImageRecord& record,
                                              const std::shared_ptr<DmSourceFile>& file,
                                              const DmImageMaking& making);

} // namespace hx::dm3
