#pragma once

// The frames that the host adds to a set after it was read from a set file: the fields of new
// resolution levels, beyond those that the file named.

#include "imagesets/HxImageSetFileHxsLib/frames/frame_file_reader.h"
#include "imagesets/HxImageSetFileHxsLib/reader/set_file_reader.h"

namespace hx::imagesets {

/// Takes into the record every frame source of the host's set whose first user position lies
/// beyond those of the record's frames, with its shape from its frame file, and the host's
/// resolution levels; then numbers the frames again. A record that indexes no frame yet is only
/// numbered.
void RefreshFrameIndex(OpenedSet& opened, FrameFileReader& frames);

} // namespace hx::imagesets
