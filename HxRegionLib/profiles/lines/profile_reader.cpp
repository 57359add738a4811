/*
 * Turns the sample positions of a profile into mean pixel values, channel after channel. The
 * constructor settles how pixels are interpreted and checks the frame, Open gets a view of the
 * part of the frame that is needed, and Read looks up the points in that view and averages them
 * per sample. Open must therefore come before Read, with bounds that enclose the points to be
 * read.
 */
#include "HxRegionLib/profiles/lines/profile_reader.h"

#include "HxRegionLib/frame/messages.h"
#include "common/host_access/aoi.h"
#include "common/values/arrays.h"

namespace hx::region {
namespace {

constexpr LONG kColorChannels = 3;

bool IsComplex(hxColorClass colorClass)
{
    return colorClass == hxpcComplex || colorClass == hxpcComplexPolar;
}

bool CanConvert(hxColorClass own, hxColorClass wanted)
{
    // The two complex classes convert only into each other, so grey from a complex image is
    // refused.
    if (IsComplex(own) || IsComplex(wanted))
        return IsComplex(own) && IsComplex(wanted);
    const bool isColor = wanted == hxpcRGB || wanted == hxpcHSL || wanted == hxpcHSI;
    return wanted == hxpcGray || (isColor && own != hxpcMultiChannel);
}

} // namespace

ProfileReader::ProfileReader(api::Image image, hxColorClass interpretation, LONG frame)
    : image_(std::move(image)),
      type_(image_.PixelType()),
      frame_(frame),
      channels_(type_.Channels())
{
    if (interpretation != hxpcAny && interpretation != type_.ColorClass())
        Interpret(interpretation);
    Require(frame < image_.FrameCount(), kFrameIndexTooBig);
}

void ProfileReader::Interpret(hxColorClass wanted)
{
    const hxColorClass own = type_.ColorClass();
    Require(CanConvert(own, wanted), kIllegalInterpretation);
    if (!IsComplex(wanted))
        channels_ = wanted == hxpcGray ? 1 : kColorChannels;

    // A grey view would round the luminance to the image's depth.
    readsLuminance_ = wanted == hxpcGray && own != hxpcPalette;
    // For luminance the type stays the image's own and Read asks for all channels at once; a
    // palette image goes through a grey type instead.
    if (!readsLuminance_) {
        type_.SetColorClass(wanted);
        type_.SetChannels(channels_);
    }
}

void ProfileReader::Open(const CHxRectF& bounds)
{
    if (bounds.IsEmpty())
        return;
    CHxRect area = PointToPixel(bounds);
    // The margin keeps the neighbours of the outermost points in the view; clipping removes what
    // it adds beyond the image.
    area.Inflate(1, 1);
    area = area.ClippedTo(HXU::GetImageBounds(image_.Get()));
    view_ = image_.CreateDataAccess(type_, hxiiAllChannels, frame_, area.left, area.top, area.right,
                                    area.bottom);
}

std::vector<double> ProfileReader::Read(const SamplePositions& positions, bool calibrated) const
{
    const size_t valueCount = positions.pointsPerSample.size() * channels_;
    if (positions.points.empty())
        return std::vector<double>(valueCount);

    // The view counts from its own corner: if it starts at (10, 20), the point (12.5, 21) is
    // looked up at (2.5, 1).
    const CHxPointF origin = ToFloat(CHxPoint{view_.Left(), view_.Top()});
    const Variant inView = HXU::NewArray<float>(2 * positions.points.size());
    float* next = inView.Elements<float>().data();
    for (const CHxPointF point : positions.points) {
        *next++ = point.x - origin.x;
        *next++ = point.y - origin.y;
    }

    std::vector<double> means;
    means.reserve(valueCount);
    for (LONG channel = 0; channel < channels_; ++channel) {
        const Variant values =
            view_.ValuesAt(inView, readsLuminance_ ? hxiiAllChannels : channel, calibrated);
        AverageSamples(positions, HXU::ArrayArgument<double>(values, positions.points.size()),
                       means);
    }
    return means;
}

} // namespace hx::region
