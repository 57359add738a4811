#include "HxStreamLib/core/image_reader.h"

#include "HxStreamLib/core/host_services.h"
#include "HxStreamLib/core/image_metadata.h"
#include "common/host_access/extended_properties.h"
#include "common/host_access/object_properties.h"
#include "interfaces/HxStreamLib/extended_properties.h"
#include "interfaces/host/images.h"

namespace hx::stream {
namespace {

constexpr LONG kFramesAlwaysDescribed = 1 << 12;

OutputGeometry OutputFor(const StreamState& stream, const api::Image& image)
{
    OutputGeometry request = stream.extent.output;
    if (!image)
        return ComputeOutputSize(stream.layout, request, stream.settings.previewMode);

    Require(HXU::IsInProcess(image), E_INVALIDARG, "The image belongs to another process.");
    request.width = image.Width();
    request.height = image.Height();
    request.channels = image.Channels();
    OutputGeometry output = ComputeOutputSize(stream.layout, request, stream.settings.previewMode);
    // A preview keeps the file's proportions, which need not be the image's.
    output.width = request.width;
    output.height = request.height;
    return output;
}

/// Steps a sequence's meter after each frame, but after small frames only once they add up to
/// kPixelsPerStep: a frame of a few pixels is no step that a user sees, and a step through the
/// host costs more than reading such a frame. A cancel is still seen within that many pixels.
class SequenceSteps {
public:
    static constexpr std::int64_t kPixelsPerStep = 256;

    SequenceSteps(HXU::CHxProgressMeter& meter, const OutputGeometry& output)
        : meter_(meter), framePixels_(std::int64_t{output.width} * output.height)
    {
    }

    /// The frame at `position` of the sequence has been read.
    void FrameRead(LONG position)
    {
        read_ = position + 1;
        pixels_ += framePixels_;
        if (pixels_ >= kPixelsPerStep)
            StepToLastRead();
    }

    void StepToLastRead()
    {
        if (read_ == stepped_)
            return;
        meter_.StepOrAbort(read_);
        stepped_ = read_;
        pixels_ = 0;
    }

private:
    HXU::CHxProgressMeter& meter_;
    const std::int64_t framePixels_;
    std::int64_t pixels_ = 0;
    LONG read_ = 0;
    LONG stepped_ = 0;
};

} // namespace

ImageReader::ImageReader(StreamFormat& format, FramePlan frames, api::Image image, Content content)
    : format_(format),
      stream_(format.State()),
      frames_(std::move(frames)),
      image_(std::move(image)),
      withPixels_(content == Content::PixelsAndProperties),
      output_(OutputFor(stream_, image_)),
      meter_(ProgressOf(stream_))
{
    if (output_.IsPreview())
        frames_.KeepFirst();
    else if (withPixels_)
        CheckFileHolds(stream_.layout, frames_.Last().streamFrame);
    stream_.extent.output = output_;
    stream_.metadata.contentLost |= !output_.HasSizeOf(stream_.layout);
}

const api::Image& ImageReader::PrepareImage(LONG creationFlags)
{
    if (!image_)
        CreateDestinationImage(creationFlags);
    const LONG missing = frames_.HighestImageFrame() - image_.FrameCount() + 1;
    if (missing > 0 && withPixels_)
        image_.AppendFrames(missing);
    return image_;
}

void ImageReader::ReadFrames()
{
    // A sequence shows its frames, and a single frame its rows.
    const bool sequence = frames_.Count() > 1;
    const HXU::ProgressLevel level(meter_, stream_.FileName(), 0,
                                   sequence ? frames_.Count() : output_.height);
    FrameTransfer frame{.image = image_, .output = output_};
    if (!sequence)
        frame.rowObserver = [this](LONG rowsDone) { meter_.StepOrAbort(rowsDone); };
    SequenceSteps steps(meter_, output_);

    const LONG framesInImage = image_.FrameCount();
    // Frames that the file cannot hold have nothing to describe, however many the header claims.
    // A few are described all the same, since a header may be read without its pixels.
    const LONG framesHeld = withPixels_
                                ? stream_.layout.frames
                                : std::max(FramesHeld(stream_.layout), kFramesAlwaysDescribed);
    for (LONG position = 0; position < frames_.Count(); ++position) {
        const FramePlan::Pair pair = frames_.At(position);
        if (pair.imageFrame >= framesInImage)
            break;
        if (pair.streamFrame >= framesHeld) {
            // Successive frames only go further beyond what the file holds.
            if (!frames_.IsListed())
                break;
            continue;
        }
        frame.streamFrame = pair.streamFrame;
        frame.imageFrame = pair.imageFrame;
        frame.isFirst = position == 0;
        ReadFrame(frame);
        if (sequence)
            steps.FrameRead(position);
    }
    steps.StepToLastRead();
    stream_.currentFrame = frames_.First().streamFrame;
    if (output_.IsPreview())
        return;

    const std::optional<double> rate = stream_.metadata.framesPerSecond;
    if (rate && stream_.layout.frames > 1)
        HXU::PutExtendedProperty(image_.Raw(), DISPID_IMAGE_FRAMES_PER_SECOND, *rate);
    RunHook(kReadFailed, [&] { format_.ReadImageProperties(image_); });
}

void ImageReader::ReadImage(bool bestFit)
{
    ApplyHeaderMetadata(stream_, image_);
    const HXU::ProgressLevel passes(meter_);
    meter_.SetPassCount(bestFit ? 2 : 1);
    ReadFrames();
    if (!output_.IsPreview()) {
        ApplyXmpMetadata(stream_.metadata, image_);
        ApplySemKeyFile(stream_, image_);
    }

    image_.SetCurrentFrame(0);
    image_.SetDotsPerInchX(stream_.metadata.dotsPerInchX);
    image_.SetDotsPerInchY(stream_.metadata.dotsPerInchY);
    const RangeFit fit = withPixels_ ? RangeFit::AllFrames : RangeFit::CurrentFrame;
    ApplyRanges(stream_, image_, bestFit ? fit : RangeFit::None);
    image_.SetModified(false);
}

void ImageReader::CreateDestinationImage(LONG creationFlags)
{
    const api::Images images = RequireHostEngine(stream_.controllingUnknown).Images();
    image_ = images.Add(stream_.fullPathName, output_.width, output_.height, frames_.Count(),
                        PixelTypeOf(stream_.layout, output_.channels), creationFlags);
}

void ImageReader::ReadFrame(const FrameTransfer& frame)
{
    if (withPixels_ && !frame.isFirst)
        NotifyImage(image_, kBeforeNextFrameIsRead, stream_.controllingUnknown);
    image_.SetCurrentFrame(frame.imageFrame);
    stream_.currentFrame = frame.streamFrame;
    RunHook(kReadFailed, [&] {
        format_.SeekFrame(frame.streamFrame);
        if (withPixels_)
            format_.ReadFrame(frame);
        if (!output_.IsPreview())
            format_.ReadFrameProperties(frame);
    });
}

api::Progress ProgressOf(const StreamState& stream)
{
    const api::Engine engine =
        stream.settings.showProgressMeter ? FindHostEngine(stream.controllingUnknown) : nullptr;
    return engine ? engine.Progress() : nullptr;
}

} // namespace hx::stream
