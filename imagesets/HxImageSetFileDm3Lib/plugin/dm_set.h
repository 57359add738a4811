#pragma once

#include "imagesets/HxImageSetFileDm3Lib/plugin/dm_frame_reader.h"
#include "imagesets/HxImageSetFileDm3Lib/plugin/dm_shared_objects.h"
#include "imagesets/common/set_routines.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_set.h"
#include "platform/automation/variant.h"

#include <vector>

namespace hx::dm3 {

/// What a set is described with.
struct DmSetMaking {
    std::u16string path;
    /// The path as the source that the set declares, made once for the sets of the file.
    Variant source;
    std::u16string baseName;
    /// Recorded on the set, so that the host can hand the set back to it.
    IUnknown* plugin = nullptr;
    /// Shared by the sets of the file; null for a pair of the set's own.
    DmPlacement* placement = nullptr;
};

/// Fills in what the host shows of a record's set before a pixel is loaded.
void DescribeDmImageSet(const api::ImageSet& set, const DmImageRecord& record,
                        const DmSetMaking& making);

/// Of a set of the only image of its file that the host has made larger with the frames of
/// other files: takes the set's lengths into the record, with the file and plane of every frame.
/// False, and the record unchanged, for a set no larger than the image.
bool MapSetFrames(const api::ImageSet& set, DmImageRecord& record);

/// The name and description of the image of a set of one channel, which depend on the file's
/// base name only.
struct DmImageTexts {
    std::u16string name;
    std::u16string description;
};

DmImageTexts ImageTextsOf(std::u16string_view baseName);

/// What the images of a record are made with.
struct DmImageMaking {
    api::Engine engine;
    IUnknown* parent = nullptr;
    /// Held by every storage, so that it outlives the images that read through it.
    IUnknown* plugin = nullptr;
    LONG flags = 0;
    /// The plug-in's, which outlives the making: a set of a file of many is made without a copy.
    std::u16string_view baseName;
    /// Whose file the plug-in lets go when every storage of the images has closed.
    std::weak_ptr<DmFileHold> hold;
    /// Shared by the images of every set of the file; null for objects of the images' own.
    DmPixelTypes* pixelTypes = nullptr;
    DmPlacement* placement = nullptr;
    imagesets::RaisedSignedCalibrations* signedCalibrations = nullptr;
    /// Of the file's base name; null for texts of the images' own.
    const DmImageTexts* texts = nullptr;
    /// The names of the file's sets, which name the calibrations that the images bring.
    const DmSetNames* setNames = nullptr;
};

/// Makes one image for each channel of a record, all of whose frames are read now, or with
/// hxicfFramesOnDemand when the host asks for them; with a set, lays them over it. 52013 for a
/// DM data type that the host cannot take.
std::vector<api::Image> CreateDmChannelImages(const api::ImageSet& set, const DmImageRecord& record,
                                              const std::shared_ptr<DmSourceFile>& file,
                                              const DmImageMaking& making);

} // namespace hx::dm3
