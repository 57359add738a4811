/*
 * Reads whole frames of a set's channels into memory, finding each file by way of the set's
 * record. ReadFrames runs ReadFrame once per frame and packs the results `shape_.Bytes()` apart.
 */
#include "imagesets/HxImageSetFileHxsLib/plugin/set_frames.h"

#include "imagesets/common/messages.h"

#include <cstring>

namespace hx::imagesets {

FrameShape ShapeOfEntry(const FrameSourceEntry& entry)
{
    Require(entry.xSize >= 0 && entry.ySize >= 0, kCorruptSetHeader,
            "the set file gives its frames no size");
    return {.width = entry.xSize,
            .height = entry.ySize,
            .samplesPerPixel = entry.SamplesPerPixel(),
            .bytesPerSample = entry.BytesPerSample(),
            .blueFirst = entry.interpretation == hxpcBGR};
}

const FrameSourceEntry* SetFrames::ReadFrame(LONG channel, LONG frame, MutableByteSpan destination)
{
    const SetRecord& record = set_->record;
    Require(channel >= 0 && channel < record.Channels(), E_FAIL);
    const FrameSourceEntry* entry = record.FindFrame(channel, frame);
    if (!entry) {
        // The smaller size keeps this inside a short buffer and within one frame. No file is
        // opened here, so File() does not stand for this frame.
        std::memset(destination.data(), 0, std::min(destination.size(), shape_.Bytes()));
        return nullptr;
    }
    files_->Open(FindFramePath(entry->filePath, record.folder))
        .ReadFrame(entry->fileFrame, shape_, destination);
    return entry;
}

void SetFrames::ReadFrames(LONG channel, LONG first, LONG count, MutableByteSpan frames)
{
    const std::size_t bytes = shape_.Bytes();
    // A negative count passes as 0 and reads nothing.
    Require(frames.size() >= bytes * std::size_t(std::max(count, 0)), E_INVALIDARG);
    for (LONG i = 0; i < count; ++i)
        ReadFrame(channel, first + i, frames.subspan(std::size_t(i) * bytes, bytes));
}

} // namespace hx::imagesets
