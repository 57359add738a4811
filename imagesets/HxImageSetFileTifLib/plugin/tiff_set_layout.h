#pragma once

#include "imagesets/HxImageSetFileTifLib/tiff/acquisition_description.h"
#include "imagesets/HxImageSetFileTifLib/tiff/plane_reader.h"
#include "platform/automation/vartype.h"

#include <string>
#include <vector>

namespace hx::tifset {

/// What a multi-page TIFF file says of the image set it holds. Its directories are the frames of
/// all channels, channel after channel; a file whose acquisition was cut short lacks the last.
struct TiffSetLayout {
    std::u16string setName;
    std::u16string setDescription;
    std::int32_t setFrameCount = 0;
    std::int32_t channelCount = 1;
    std::int32_t zPositionCount = 1;
    std::int32_t timePointCount = 1;
    std::int32_t dimension2Count = 1;
    std::int32_t dimension3Count = 1;
    std::int32_t framesPerChannel = 0;
    std::int32_t imageWidth = 0;
    std::int32_t imageHeight = 0;
    std::size_t directoryCount = 0;
    /// UTC.
    DATE acquisitionDate = 0;
    bool hasAcquisitionDescription = false;
    AcquisitionDescription description;
    std::optional<DimensionHeader> dimensions;
    double zStep = 0;
    /// In seconds, whatever unit the header gives it in.
    double timeStep = 0;
    /// The directories that hold frames, in the order of the set.
    std::vector<std::size_t> frameDirectories;

    /// The directory of a frame of a channel's image; nothing for a frame past the file's pages.
    std::optional<std::size_t> FindDirectory(std::int32_t channel, std::int32_t frame) const;
    /// 52008 for a frame past the file's pages.
    std::size_t DirectoryOf(std::int32_t channel, std::int32_t frame) const;
};

/// The tag of the dimension header.
inline constexpr std::uint32_t kDimensionHeaderTag = 34361;

/// Whether the file is one that opens as an image set: two directories or more, and the
/// acquisition description in the first.
bool IsDescribedTiffSet(CHxBigTiffReader& reader);

/// Reads the layout of the file that the reader has open, with its first directory selected, and
/// leaves that directory selected. 52008 when it cannot be read, 52013 for samples that no set
/// has.
TiffSetLayout BuildTiffImageSets(CHxBigTiffReader& reader);

} // namespace hx::tifset
