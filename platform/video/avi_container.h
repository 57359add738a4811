#pragma once

#include "platform/video/avi_records.h"

namespace hx {
class File;
}

namespace hx::video {

/// New colours for a run of indices, which hold from this frame on.
struct PaletteChange {
    std::size_t frame;
    Sample record;
};

/// What an AVI file says about its first video stream.
struct VideoStream {
    FourCc handler = 0;
    /// 0 if the file does not tell.
    double framesPerSecond = 0;
    FrameFormat format;
    /// An empty one repeats the frame before it.
    std::vector<Sample> frames;
    std::vector<PaletteChange> paletteChanges;
    /// Whether the file also has sound, text or more video.
    bool hasCompanions = false;
};

/// The frames are found by the OpenDML index, the legacy index or, in a file that was cut short or
/// changes its palette, by a walk. Throws AVIERR_BADFORMAT, or AVIERR_NODATA if there is no video
/// stream.
VideoStream ReadVideoStream(const File& file);

} // namespace hx::video
