#pragma once

#include "imagesets/HxImageSetFileTifLib/plugin/folder_set.h"
#include "imagesets/HxImageSetFileTifLib/tiles/folder_set_reader.h"
#include "imagesets/HxImageSetFileTifLib/tiles/tiled_set_reader.h"

namespace hx::tifset {

/// What the set builders need of a folder set whose files have been read; `filePath` is the path
/// as it was given. 52002 when none of its files has a header that reads, so that nothing tells
/// the size of its frames.
FolderSetDescription DescribeFolderSet(const FolderSet& set, std::u16string filePath);

/// The same for a tiled set that has been read, whose calibration the caller makes.
FolderSetDescription DescribeTiledSet(TiledSet set, std::u16string filePath);

} // namespace hx::tifset
