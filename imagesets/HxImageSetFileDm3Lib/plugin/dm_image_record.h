#pragma once

#include "imagesets/HxImageSetFileDm3Lib/plugin/dm_source_file.h"
#include "platform/com/unknown.h"

#include <string>
#include <vector>

namespace hx::dm3 {

/// One image of a DM file, as the sets and images made of it see it. DM dimensions 0 and 1 are
/// the width and height of every frame; 2, 3 and 4 are Z, channels and time, whatever the file
/// means by them.
struct DmImageRecord {
    /// The set made for the record, known by identity only: it is never called through this.
    IUnknown* set = nullptr;
    std::uint32_t imageIndex = 0;
    LONG width = 1;
    LONG height = 1;
    LONG zPlanes = 1;
    LONG channels = 1;
    LONG timePoints = 1;
    LONG planeCount = 1;
    /// -1 until the record's images are made, then the plane count.
    LONG planesLoaded = -1;
    std::u16string setName;
    /// In micrometres, one for each Z plane, or none.
    std::vector<double> zPositions;
};

/// The base name of a path: between its last '/' and its last '.', empty where the '.' lies in a
/// folder's name. 52015 without a '.'.
std::u16string SetBaseName(std::u16string_view path);

/// Describes every image of the file. A size of 0, or one beyond 2^31 - 1, or frames whose bytes
/// exceed 2^63, is a corrupt header (52008). A file of neither images nor thumbnails is 52014.
std::vector<DmImageRecord> ScanImages(DmSourceFile& file, std::u16string_view baseName);

} // namespace hx::dm3
