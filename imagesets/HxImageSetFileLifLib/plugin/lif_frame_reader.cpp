/*
 * Copies planes of one element from the file's data into frames that the caller supplies, finding
 * each plane through the set's layout.
 */
#include "imagesets/HxImageSetFileLifLib/plugin/lif_set.h"
#include "imagesets/common/messages.h"
#include "platform/base/numeric.h"

namespace hx::imagesets {

LifFrameReader::LifFrameReader(std::shared_ptr<LifFile> file, std::int32_t elementIndex,
                               std::shared_ptr<const LifSetLayout> layout)
    : file_(std::move(file)),
      elementIndex_(elementIndex),
      layout_(std::move(layout)),
      block_(file_->FindMemoryBlock(file_->Elements()[std::size_t(elementIndex_)]))
{
}

void LifFrameReader::ReadFrames(LONG channel, LONG first, LONG count, MutableByteSpan frames)
{
    const LifElement& element = file_->Elements()[std::size_t(elementIndex_)];
    // A missing block is reported at the first read, not when the reader is made.
    Require(block_, kCorruptSetData, "The element's memory block is not in the file.");
    // The buffer is shared out evenly: 3,000 bytes for 3 frames give 1,000 each. The lower bound
    // of 1 keeps a count of 0 from dividing by zero.
    const std::size_t frameBytes = frames.size() / std::size_t(std::max<LONG>(count, 1));
    for (LONG i = 0; i < count; ++i) {
        const LifPlane plane = LocateLifPlane(element, *layout_, channel, first + i);
        Require(plane.ImageBytes() == frameBytes, kCorruptSetData,
                "A plane does not fit the frame of its image.");
        ReadLifPlane(file_->Data(), *block_, plane, frames.subspan(i * frameBytes, frameBytes));
    }
}

} // namespace hx::imagesets
