#pragma once

#include "common/progress/progress_meter.h"
#include "imagesets/HxImageSetFileHxsLib/frames/frame_file_reader.h"
#include "imagesets/HxImageSetFileHxsLib/reader/set_file_reader.h"
#include "imagesets/common/set_routines.h"
#include "imagesets/common/set_storage.h"
#include "interfaces/host/image.h"

namespace hx::imagesets {

/// The shape of a set's frames, as its first frame source gives it.
FrameShape ShapeOfEntry(const FrameSourceEntry& entry);

/// Reads the frames of a set's channels from the frame files that its set file names, for its
/// storages and for a load at once. A frame that the set file names no source for is left zero.
class SetFrames final : public SetFrameReader {
public:
    /// `files` may be shared with the readers of the set's other channels.
    SetFrames(std::shared_ptr<const OpenedSet> set, FrameShape shape,
              std::shared_ptr<OpenFrameFiles> files = std::make_shared<OpenFrameFiles>())
        : set_(std::move(set)), shape_(shape), files_(std::move(files))
    {
    }

    void ReadFrames(LONG channel, LONG first, LONG count, MutableByteSpan frames) override;
    /// The frame's source; one without is filled with zeros, and gives null.
    const FrameSourceEntry* ReadFrame(LONG channel, LONG frame, MutableByteSpan destination);
    /// The file of the frame read last.
    FrameFileReader& File() { return files_->Last(); }
    void Close() { files_->Close(); }

private:
    std::shared_ptr<const OpenedSet> set_;
    FrameShape shape_;
    std::shared_ptr<OpenFrameFiles> files_;
};

/// The host's type of the pixels of a frame source.
api::PixelType PixelTypeOf(const FrameSourceEntry& entry);

/// Makes one image for each channel of a set, lays them over it and marks the set loaded. With
/// frames on demand each reads through a storage of its own; otherwise every frame is read now,
/// with one progress over them all. A failure leaves the images made so far in `images`, hidden,
/// to go when the caller lets go of them, and the set neither placed over nor marked loaded.
void LoadSetImages(const std::shared_ptr<OpenedSet>& opened, const SetImageMaking& making,
                   HXU::CHxProgressMeter& progress, std::vector<api::Image>& images);

} // namespace hx::imagesets
