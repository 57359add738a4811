#pragma once

#include "imagesets/HxImageSetFileTifLib/plugin/folder_set.h"
#include "imagesets/HxImageSetFileTifLib/tiles/folder_set_reader.h"
#include "interfaces/host/engine.h"

namespace hx::tifset {

/// Reads the sample files of each subfolder whole through the streams: a channel of colour files
/// takes the tint of their mean red, green and blue, and the set the date of the first file that
/// has one. A channel of grey files has no tint.
void TakeColoursOfSubfolders(const api::Engine& engine, const FolderSet& set,
                             FolderSetDescription& description);

} // namespace hx::tifset
