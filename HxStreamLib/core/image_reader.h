#pragma once

#include "HxStreamLib/core/frame_plan.h"
#include "HxStreamLib/core/stream_format.h"
#include "common/progress/progress_meter.h"

namespace hx::stream {

/// One read: it moves the planned frames of an open file into an image, through the format's hooks.
class ImageReader {
public:
    enum class Content { Properties, PixelsAndProperties };

    /// Settles the stream's output size, by `image` if the frames go into an existing one.
    ImageReader(StreamFormat& format, FramePlan frames, api::Image image, Content content);

    const OutputGeometry& Output() const { return output_; }

    /// Makes the image with these hxImageCreationFlags, unless there is one, and room in it.
    const api::Image& PrepareImage(LONG creationFlags);

    /// The frames alone, without what the stream knows about the image as a whole.
    void ReadFrames();

    /// The frames, with the texts, date, calibrations and ranges, and what lies beside the file.
    void ReadImage(bool bestFit);

private:
    void CreateDestinationImage(LONG creationFlags);
    void ReadFrame(const FrameTransfer& frame);

    StreamFormat& format_;
    StreamState& stream_;
    FramePlan frames_;
    api::Image image_;
    const bool withPixels_;
    OutputGeometry output_;
    HXU::CHxProgressMeter meter_;
};

/// The host's progress object if the stream is to show its progress, and else null.
api::Progress ProgressOf(const StreamState& stream);

} // namespace hx::stream
