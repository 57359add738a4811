/*
 * Reads a run of frames of one wavelength, finding the section of each frame through the plane
 * order and filling its slice of the buffer.
 */
#include "imagesets/HxImageSetFileDvLib/plugin/dv_set.h"

#include "imagesets/common/messages.h"

namespace hx::imagesets {

void DvFrameReader::ReadFrames(LONG channel, LONG first, LONG count, MutableByteSpan frames)
{
    const std::size_t frameBytes = file_->Header().PlaneBytes();
    // A negative count is taken as 0 here, so it passes only with an empty buffer.
    Require(frames.size() == frameBytes * std::size_t(std::max<LONG>(count, 0)), kCorruptSetData,
            "The planes do not fit the frames of their image.");
    for (LONG i = 0; i < count; ++i)
        file_->ReadPlane(file_->Order().SectionOf(channel, first + i),
                         frames.subspan(i * frameBytes, frameBytes));
}

} // namespace hx::imagesets
