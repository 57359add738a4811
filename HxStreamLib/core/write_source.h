#pragma once

#include "HxStreamLib/core/stream_state.h"
#include "common/frames/frame_range.h"
#include "common/progress/progress_meter.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/pixel_type.h"
#include "platform/base/byte_order.h"

namespace hx::stream {

/// The pixels that a format is to write: all of an image, or the frames and the area that it has
/// selected. Taking them shows the progress, and throws E_ABORT when the user cancels.
///
///     for (LONG position = 0; position < source.Layout().frames; ++position) {
///         source.SelectFrame(position);
///         for (LONG y = 0; y < source.Layout().height; ++y)
///             encoder.WriteRow(source.Row(y));
///     }
class WriteSource {
public:
    /// Without `onlyFrame`, the stream's settings say which frames are written. With it, the frame
    /// goes into the file of another stream, which has announced it.
    WriteSource(const StreamState& stream, api::Image image, std::optional<LONG> onlyFrame = {});

    const api::Image& Image() const { return image_; }

    /// What is written. Colour is always RGB, and `packed` says that `bitDepth` is less than the
    /// bits of `dataType`.
    const FileLayout& Layout() const { return layout_; }
    /// The type of the rows.
    const api::PixelType& PixelType() const { return type_; }

    /// Whether the image is shown over another range than all that its samples can hold.
    bool HasOwnValueRange() const;

    /// Has the layout keep all 16 bits of the samples where any sample of the frames that are
    /// written has a value beyond the image's bit depth, whose high bits fields of that depth
    /// would drop. A format that narrows samples to the depth calls it before it takes the layout;
    /// it reads those frames once more, without showing it.
    void KeepEverySampleWhole();

    /// Moves to one of the frames that are written, and announces that through the image. Returns
    /// its index in the image. A format of one frame need not call it.
    LONG SelectFrame(LONG position);

    /// The samples of a row of that frame, in the image's own memory if nothing is converted.
    /// They stay valid until another frame is selected, or, of an image whose frames are read by
    /// areas only, which is taken a band of rows at a time, until another row is asked for.
    ByteSpan Row(LONG y);
    /// The row as fields of `bitDepth` bits, most significant first; valid until the next call.
    ByteSpan PackedRow(LONG y);
    /// Counts the rows of the frame as done, for a format that has taken them from the image
    /// itself.
    void SkipRows();

    /// Whether the format has begun to take frames.
    bool WasUsed() const { return framesTaken_ > 0; }
    /// Whether it has taken all pixels of all frames of the image.
    bool WasTakenWhole() const;

private:
    api::ImageData OpenFrame(LONG frame);
    /// The band of rows that holds row `y`.
    api::ImageData OpenBand(LONG frame, LONG y);
    void DescribePixels();
    /// Row `y` of the open frame, whose band is read first if it is not the one held.
    ByteSpan RowOfOpenFrame(LONG y);
    bool OpenFrameFits(std::uint16_t largest);

    const StreamState& stream_;
    const api::Image image_;
    const api::PixelType type_;
    /// The image's area of interest, if that limits the write.
    const api::Regions area_;
    const bool announcesFrames_;
    /// Of a band of a frame that is read by areas; 0 where the frame is taken whole.
    const LONG bandRows_;
    LONG bandTop_ = 0;
    HXU::CHxFrameRange frames_;
    api::ImageData data_;
    FileLayout layout_;
    LONG framesTaken_ = 0;

    HXU::CHxProgressMeter meter_;
    std::optional<HXU::ProgressLevel> frameLevel_;
    LONG rowsTaken_ = 0;
    Bytes packedRow_;
};

} // namespace hx::stream
