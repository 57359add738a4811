#include "imagesets/HxImageSetFileTifLib/plugin/folder_description.h"

#include "imagesets/common/messages.h"
#include "platform/base/error.h"

namespace hx::tifset {

FolderSetDescription DescribeFolderSet(const FolderSet& set, std::u16string filePath)
{
    Require(set.frame, imagesets::kInvalidSourcePath, "No file of the folder can be read.");
    const TileHeader& frame = *set.frame;
    FolderSetDescription description{.isFolderSet = true, .setName = set.name};
    description.filePath = std::move(filePath);
    description.channelCount = std::int32_t(set.channels.size());
    description.framesPerChannel = set.framesPerChannel;
    description.zPositionCount = set.framesPerChannel;
    description.setFrameCount = description.channelCount * set.framesPerChannel;
    description.imageWidth = frame.width;
    description.imageHeight = frame.height;
    description.sourceFolder = set.folder;
    for (const FolderChannel& channel : set.channels) {
        description.sourceFileNames.insert(description.sourceFileNames.end(),
                                           channel.fileNames.begin(), channel.fileNames.end());
        description.channelImageKinds.push_back(channel.kind);
        if (set.inSubfolders)
            description.channelNames.push_back(channel.name);
    }
    description.tileFileFormat = set.channels.front().kind;
    // The channels of subfolders are grey whatever their files are.
    const bool colour = !set.inSubfolders && frame.colourChannels == 3;
    description.tileChannels = colour ? 3 : 1;
    description.tileColourModel = colour ? 4 : 1;
    description.tileBitsPerPixel = frame.bitsPerSample;
    description.frameZPositions = set.zPositions;
    description.zRangeMin = set.zMin;
    description.zRangeMax = set.zMax;
    return description;
}

} // namespace hx::tifset
