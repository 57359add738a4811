/*
 * Brings what the two readers found into the one FolderSetDescription that the set builders work
 * from. A folder set is spread out channel by channel, its frame format taken from the one header
 * that was read, while a tiled set is a single channel whose lists are moved over as they are. The
 * calibration is filled in by neither function.
 */
#include "imagesets/HxImageSetFileTifLib/plugin/folder_description.h"

#include "imagesets/common/messages.h"
#include "platform/base/error.h"

namespace hx::tifset {

FolderSetDescription DescribeFolderSet(const FolderSet& set, std::u16string filePath)
{
    // Must come before the dereference below: the frame's size and sample format all come from
    // this header.
    Require(set.frame, imagesets::kInvalidSourcePath, "No file of the folder can be read.");
    const TileHeader& frame = *set.frame;
    FolderSetDescription description{.isFolderSet = true, .setComment = set.name};
    description.filePath = std::move(filePath);
    description.channelCount = std::int32_t(set.channels.size());
    description.framesPerChannel = set.framesPerChannel;
    // Each file of a channel counts as one Z plane, so 2 channels of 5 files make 5 planes and 10
    // frames.
    description.zCount = set.framesPerChannel;
    description.frameCount = description.channelCount * set.framesPerChannel;
    description.tileWidth = frame.width;
    description.tileHeight = frame.height;
    description.tileFolder = set.folder;
    // Appending channel after channel gives the order that FolderSetDescription::FileOf computes
    // with. Each channel therefore has to bring framesPerChannel names; a shorter list would shift
    // the files of the channels after it.
    for (const FolderChannel& channel : set.channels) {
        description.tileFileNames.insert(description.tileFileNames.end(), channel.fileNames.begin(),
                                         channel.fileNames.end());
        description.channelImageKinds.push_back(channel.kind);
        // Without subfolders the list stays empty, and the builders number the channels instead.
        if (set.inSubfolders)
            description.channelNames.push_back(channel.name);
    }
    // Stands in for a channel that has no kind of its own; `front` needs the set to have at least
    // one channel.
    description.tileImageKind = set.channels.front().kind;
    // The channels of subfolders are grey whatever their files are.
    const bool colour = !set.inSubfolders && frame.colourChannels == 3;
    description.tileColourChannels = colour ? 3 : 1;
    description.tilePixelKind = colour ? 4 : 1;
    description.tileBitsPerSample = frame.bitsPerSample;
    description.tileFloatingPoint = frame.floatingPoint;
    description.tileSignedBits = frame.signedBits;
    description.zPositions = set.zPositions;
    description.zRangeMin = set.zMin;
    description.zRangeMax = set.zMax;
    return description;
}

// Leaves channelCount at its default of 1, which is why framesPerChannel equals frameCount. Taking
// the set by value lets its lists and texts be moved instead of copied.
FolderSetDescription DescribeTiledSet(TiledSet set, std::u16string filePath)
{
    // Refers into the parameter and stays valid below, as the moves take other members of the set
    // and leave the settings alone.
    const MicroscopeSettings& settings = set.settings;
    return {
        .isTiledSet = set.isTiledSet,
        .setComment = std::move(set.comment),
        .filePath = std::move(filePath),
        .frameCount = set.frameCount,
        .zCount = set.zCount,
        .framesPerChannel = set.frameCount,
        .tileWidth = set.tile.width,
        .tileHeight = set.tile.height,
        .zRangeMin = set.zRangeMin,
        .zRangeMax = set.zRangeMax,
        .tileImageKind = set.kind,
        .tileFolder = std::move(set.folder),
        .tileFileNames = std::move(set.fileNames),
        .frameDates = std::move(set.frameDates),
        .zPositions = std::move(set.zPositions),
        .setStartDate = set.startDate,
        .firstTileStageX = set.firstStageX,
        .firstTileStageY = set.firstStageY,
        .tileXPositions = std::move(set.xPositions),
        .tileYPositions = std::move(set.yPositions),
        .tileOverlapX = set.overlapX,
        .tileOverlapY = set.overlapY,
        .flipTopBottom = set.flipTopBottom ? 1 : 0,
        .tileColourChannels = set.tile.colourChannels,
        .tileBitsPerSample = set.tile.bitsPerSample,
        .tileFloatingPoint = set.tile.floatingPoint,
        .tileSignedBits = set.tile.signedBits,
        .tilePixelKind = set.tile.pixelKind,
        .pixelSize = settings.pixelSize.value_or(0),
        .semMagnification = settings.magnification,
        .semAcceleratingVoltage = settings.acceleratingVoltage,
        .semExtractionVoltage = settings.extractionVoltage,
        .semSuppressorVoltage = settings.suppressorVoltage,
        .semEmissionCurrent = settings.emissionCurrent,
    };
}

} // namespace hx::tifset
