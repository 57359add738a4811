#pragma once

#include "common/tiff/directory_index.h"
#include "platform/base/types.h"

#include <span>
#include <vector>

namespace hx::vli {

/// One resolution level of a pyramid: the image reduced `scaleX` times across and `scaleY` times
/// down, held in one directory of the file.
struct VLILevelRecord {
    double scaleX = 1;
    double scaleY = 1;
    std::int32_t width = 0;
    std::int32_t height = 0;
    /// Its place in the chain of directories.
    std::size_t directory = 0;
    /// 0 for a level of strips.
    std::int64_t tileCount = 0;
    std::int32_t tileWidth = 0;
    std::int32_t tileHeight = 0;
};

struct LevelTable {
    /// Both -1 when the file is no pyramid, and the levels are then empty.
    std::int32_t fullWidth = -1;
    std::int32_t fullHeight = -1;
    /// Whether a directory of another size than the first was taken as a level.
    bool hasReducedLevels = false;
    /// The full resolution first, then by growing X scale.
    std::vector<VLILevelRecord> levels;

    bool IsPyramid() const { return fullWidth > 0; }
};

/// The levels of a file from its directories in file order. Label and macro images of an Aperio
/// slide are marked as reduced images, so there the mark keeps a directory out.
LevelTable ScanLevels(std::span<const tiff::DirectoryInfo> chain, bool bigTiff, bool aperio);

} // namespace hx::vli
