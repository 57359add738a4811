#pragma once

// Folders whose image files carry a running number: one channel of frames, or one channel in each
// of two or more subfolders.

#include "imagesets/HxImageSetFileTifLib/tiles/tile_decoding.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace hx::tifset {

struct FolderChannel {
    /// The subfolder's name; empty for the files of the folder itself.
    std::u16string name;
    TileImageKind kind = kTileNone;
    /// Of the channel's first file whose header reads.
    std::int32_t samplesPerPixel = 1;
    /// Frame by frame, relative to the set's folder, "subfolder/name" for a subfolder's files;
    /// empty where no file has the frame's number.
    std::vector<std::u16string> fileNames;
    /// The files of a subfolder that tell the channel's colour: its first, and every tenth.
    std::vector<std::u16string> sampleFiles;
};

struct FolderSet {
    /// The folder's own name.
    std::u16string name;
    std::filesystem::path folder;
    /// The channels are the subfolders, each of one grey channel.
    bool inSubfolders = false;
    std::int32_t framesPerChannel = 0;
    std::vector<FolderChannel> channels;
    /// Of the first file whose header reads; nothing before the files are read.
    std::optional<TileHeader> frame;
    /// A name number of each frame / 1000, for more than two frames whose names carry one; 0 for
    /// a frame without a file.
    std::vector<double> zPositions;
    double zMin = 0;
    double zMax = 0;
};

/// The set that a folder's names make, with its files listed and their headers compared when
/// `readFiles`; nothing when the folder holds no set of more than one frame. 52008 when the path
/// is no folder, or when a file's header gives another size than the first one's.
std::optional<FolderSet> ReadFolderSet(const std::filesystem::path& folder, bool readFiles);

} // namespace hx::tifset
