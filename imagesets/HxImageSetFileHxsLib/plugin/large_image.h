#pragma once

#include "imagesets/HxImageSetFileHxsLib/reader/set_file_reader.h"
#include "imagesets/common/set_routines.h"
#include "interfaces/host/image.h"

namespace hx::imagesets {

/// The most bytes that an image may take and still be loaded whole: `percent` of a memory of
/// `memoryMiB` mebibytes.
std::int64_t LargeImageLimit(double memoryMiB, double percent);

/// The one image of a set whose frames are the fields of resolution levels, as large as its full
/// resolution, over a storage that reads rectangles of the level that a view needs. An image
/// larger than the host's share of memory for one image is never loaded whole. It is calibrated
/// by the set's resolutions, shared with the host's list.
api::Image OpenLargeImage(const std::shared_ptr<OpenedSet>& opened, const SetImageMaking& making);

} // namespace hx::imagesets
