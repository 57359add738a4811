#include "imagesets/HxImageSetFileTifLib/plugin/folder_description.h"

#include "imagesets/common/messages.h"
#include "platform/base/error.h"

namespace hx::tifset {

FolderSetDescription DescribeFolderSet(const FolderSet& set, std::u16string filePath)
{
    Require(set.frame, imagesets::kInvalidSourcePath, "No file of the folder can be read.");
    const TileHeader& frame = *set.frame;
    FolderSetDescription description{.isFolderSet = true, .setComment = set.name};
    description.filePath = std::move(filePath);
    description.channelCount = std::int32_t(set.channels.size());
    description.framesPerChannel = set.framesPerChannel;
    description.zCount = set.framesPerChannel;
    description.frameCount = description.channelCount * set.framesPerChannel;
    description.tileWidth = frame.width;
    description.tileHeight = frame.height;
    description.tileFolder = set.folder;
    for (const FolderChannel& channel : set.channels) {
        description.tileFileNames.insert(description.tileFileNames.end(), channel.fileNames.begin(),
                                         channel.fileNames.end());
        description.channelImageKinds.push_back(channel.kind);
        if (set.inSubfolders)
            description.channelNames.push_back(channel.name);
    }
    description.tileImageKind = set.channels.front().kind;
    // The channels of subfolders are grey whatever their files are.
    const bool colour = !set.inSubfolders && frame.colourChannels == 3;
    description.tileColourChannels = colour ? 3 : 1;
    description.tilePixelKind = colour ? 4 : 1;
    description.tileBitsPerSample = frame.bitsPerSample;
    description.zPositions = set.zPositions;
    description.zRangeMin = set.zMin;
    description.zRangeMax = set.zMax;
    return description;
}

} // namespace hx::tifset
