#include "HxAlignLib/alignment/aligned_image.h"

#include "HxAlignLib/alignment/resample_image.h"
#include "HxAlignLib/module/messages.h"
#include "common/errors/messages.h"
#include "common/module/module.h"
#include "interfaces/host/image_ex.h"
#include "interfaces/host/images.h"
#include "interfaces/host/pixel_type.h"
#include "platform/base/scope.h"

#include <algorithm>

namespace hx::align {
namespace {

/// The metadata of an aligned image, and of a transformed one, when the flags name none.
constexpr LONG kAlignedMetadata = 0x0C87F000;
constexpr LONG kTransformedMetadata = 0x0C06F000;
constexpr LONG kMetadataMask = 0x0FFFF000;
/// Frames are made unlisted and hidden, and the finished result is listed and shown.
constexpr LONG kFrameFlags = hxicfTemporary;

bool PureTranslations(const AlignEngine& engine)
{
    return engine.Method() == AlignMethod::User || (!engine.doRotation && !engine.doScaling);
}

/// Whether every frame is only shifted, which copies its rows and writes every byte of its frame
/// of the result, as long as a pixel is whole bytes.
bool WritesWholeFrames(const FrameTransforms& transforms, const api::Image& result)
{
    return std::ranges::all_of(transforms.angles, [](float angle) { return angle == 0.0f; }) &&
           std::ranges::all_of(transforms.scales, [](float scale) { return scale == 1.0f; }) &&
           result.PixelType().BitsPerPixel() % 8 == 0;
}

ShiftBounds BoundsOf(const std::vector<Shift>& shifts)
{
    ShiftBounds bounds;
    for (const Shift& s : shifts) {
        bounds.lowest = {std::min(bounds.lowest.x, s.x), std::min(bounds.lowest.y, s.y)};
        bounds.highest = {std::max(bounds.highest.x, s.x), std::max(bounds.highest.y, s.y)};
    }
    return bounds;
}

/// The area that every shifted frame covers, or nothing when too little is left.
std::optional<PixelArea> CommonArea(const std::vector<Shift>& shifts, LONG width, LONG height)
{
    PixelArea area{0, 0, width - 1, height - 1};
    for (const Shift& s : shifts)
        area = area.Intersected(PixelArea{0, 0, width - 1, height - 1}.Moved(s.x, s.y));
    if (area.right - area.left < 1 || area.bottom - area.top < 1)
        return std::nullopt;
    return area;
}

} // namespace

std::u16string ResultImageName(const api::Image& source, LONG suffixId)
{
    const std::u16string suffix =
        HXU::GetHostMessageText(HXU::ThisModule().FindString(suffixId), kLibraryName);
    std::u16string name = source ? std::u16string(source.Name()) : std::u16string();
    if (const std::size_t dot = name.rfind(u'.'); dot != std::u16string::npos)
        name.resize(dot);
    return name + suffix.substr(0, 200);
}

namespace {

/// Where the moved frames go: the frame's own size, the part that every frame covers, or a canvas
/// that holds every frame whole. Only shifts leave frames of the same size and place to compare.
struct Canvas {
    LONG width;
    LONG height;
    std::optional<ShiftBounds> bounds;
    /// The canvas's top-left pixel in frame coordinates.
    Shift offset;
};

Canvas CanvasFor(const AlignEngine& engine, const std::vector<Shift>& shifts)
{
    Canvas canvas{engine.Width(), engine.Height(), std::nullopt, {}};
    if (!PureTranslations(engine))
        return canvas;
    if (engine.trimBorders) {
        if (const auto common = CommonArea(shifts, canvas.width, canvas.height))
            canvas = {common->Width(), common->Height(), std::nullopt, {common->left, common->top}};
    } else if (engine.expandBorders) {
        const ShiftBounds bounds = BoundsOf(shifts);
        canvas.width += bounds.highest.x - bounds.lowest.x;
        canvas.height += bounds.highest.y - bounds.lowest.y;
        canvas.bounds = bounds;
    }
    return canvas;
}

} // namespace

api::Image BuildAlignedImage(AlignEngine& engine, LONG flags)
{
    engine.CheckResultsValid();
    const FrameTransforms transforms = engine.Accumulated();
    const LONG count = engine.FrameCount();
    const Canvas canvas = CanvasFor(engine, transforms.shifts);

    OperatorContext& context = engine.Context();
    const api::Image parent = engine.GetParentImage();
    // The result is made whole at once and the frames are resampled into it; an image left
    // unfinished is closed.
    const api::Image result = NewHostImage(context.HostEngine(), canvas.width, canvas.height,
                                           engine.CompatibleType(), flags | kFrameFlags, count);
    ScopeExit discard([&] { result.Close(); });
    // A new image starts black, which rows that are all written need not pay for.
    if (WritesWholeFrames(transforms, result))
        api::ImageEx::Query(result).WillWriteWholeFrames();
    context.StartProgress(count, 1, kTextAffineTransform);
    for (LONG i = 0; i < count; ++i) {
        const api::ImageData source = engine.GetFrame(i, true, false);
        Require(bool(source), E_POINTER);
        const auto k = std::size_t(i);
        const Placement placement{transforms.angles[k], transforms.scales[k], transforms.shifts[k]};
        ResampleFrame(source, AccessImageData(result, ViewMode::Write, i), placement, canvas.bounds,
                      canvas.offset);
        if (context.StepProgress(i, -1))
            Throw(kCancelledByUser);
    }
    context.ResetProgress();
    FinishResult(result, parent, flags, kSuffixAligned, kAlignedMetadata, context.HostEngine());
    discard.Dismiss();
    return result;
}

void FinishResult(const api::Image& result, const api::Image& source, LONG flags, LONG suffixId,
                  LONG defaultMask, const api::Engine& engine)
{
    DescribeResult(result, source, flags, suffixId, defaultMask);
    PublishResult(result, flags, engine);
}

void DescribeResult(const api::Image& result, const api::Image& source, LONG flags, LONG suffixId,
                    LONG defaultMask)
{
    result.SetName(ResultImageName(source, suffixId));
    if (source) {
        const LONG mask = flags & kMetadataMask;
        result.CopyMetadataFrom(source.Get(), mask ? mask : defaultMask);
    }
}

void PublishResult(const api::Image& result, LONG flags, const api::Engine& engine)
{
    if (!(flags & hxicfNotListed))
        result.SetImages(engine.Images().Get());
    if (!(flags & hxicfHidden))
        result.SetVisible(true);
}

api::Image TransformFrames(HXU::CHxSequenceAccess& sequence, OperatorContext& context,
                           const Placement& placement, LONG flags)
{
    const api::Engine& engine = context.HostEngine();
    context.StartProgress(sequence.FrameCount(), 1, kTextAffineTransform);
    api::Image result;
    api::Image source;
    ScopeExit discard([&] {
        if (result)
            result.Close();
    });
    do {
        const api::ImageData frame = sequence.AccessFrameData();
        const api::Image moved =
            NewHostImage(engine, frame.Width(), frame.Height(), frame.Image().TypeCode(),
                         (result ? 0 : flags) | kFrameFlags);
        ResampleFrame(frame, AccessImageData(moved, ViewMode::Write, 0), placement, std::nullopt);
        if (result) {
            moved.MoveFramesTo(result.Get());
        } else {
            result = moved;
            source = frame.Image();
        }
        if (context.StepProgress(sequence.CurrentFrame() + 1, -1))
            Throw(kCancelledByUser);
    } while (sequence.NextFrame());
    context.ResetProgress();
    Require(bool(result), E_POINTER);
    FinishResult(result, source, flags, kSuffixAligned, kTransformedMetadata, engine);
    discard.Dismiss();
    return result;
}

} // namespace hx::align
