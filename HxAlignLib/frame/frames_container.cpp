/*
 * Steps through a sequence source and hands out its frames, on request in one common type and
 * size. `SetSource` scans the source once to fix that format, and `GetFrame` measures each
 * converted frame against it. The source has a single current position, which nearly every access
 * moves, so a frame's data is requested right after stepping to it. Frames that do not fit go
 * through `MakeCompatible`, which needs the context to be set.
 */
#include "HxAlignLib/frame/frames_container.h"

#include "interfaces/host/images.h"
#include "interfaces/host/pixel_type.h"

#include <algorithm>
#include <cstring>

namespace hx::align {
namespace {

/// An entry of the source without frames of an image.
constexpr HRESULT kNoFramesInEntry = HRESULT(0x8C20FE20);

/// The least type of the host that holds `channels` of `bits` without loss.
LONG CompatibleTypeCode(LONG channels, LONG bits, bool floats)
{
    // Depth picks the step and channels pick grey or colour: an 8-bit colour frame and a 16-bit
    // grey one together give `hxptRGB16`. The float flag counts only above 16 bits.
    const bool grey = channels <= 1;
    if (bits <= 8)
        return grey ? hxptGray8 : hxptRGB8;
    if (bits <= 12)
        return grey ? hxptGray12 : hxptRGB12;
    if (bits <= 16)
        return grey ? hxptGray16 : hxptRGB16;
    if (floats)
        return grey ? hxptGrayFloat : hxptRGBFloat;
    return grey ? hxptGray32 : hxptRGB32;
}

} // namespace

LONG FramesContainer::SetSource(std::unique_ptr<HXU::CHxSequenceAccess> source)
{
    source_ = std::move(source);
    cache_.clear();
    if (const api::ImageData first = GetFirstFrame())
        DetermineFormat(first);
    return FrameCount();
}

void FramesContainer::ReleaseSource()
{
    cache_.clear();
    source_.reset();
}

LONG FramesContainer::FrameCount() const
{
    if (!source_)
        return 0;
    const LONG count = source_->FrameCount();
    // A source that answers -1 counts as one frame.
    return count == -1 ? 1 : count;
}

api::ImageData FramesContainer::GetFirstFrame()
{
    // Goes through `GetFrame`, so in reverse order the search starts at the source's last frame.
    // Frames without data are passed over.
    for (LONG i = 0; i < FrameCount(); ++i) {
        if (api::ImageData view = GetFrame(i, false, false))
            return view;
    }
    return nullptr;
}

api::Image FramesContainer::GetParentImage()
{
    const api::ImageData first = GetFirstFrame();
    return first ? first.Image() : nullptr;
}

void FramesContainer::DetermineFormat(const api::ImageData& first)
{
    LONG channels = 0;
    LONG bits = 0;
    bool floats = false;
    for (LONG i = 0; i < source_->FrameCount(); ++i) {
        if (!source_->GoToFrame(i))
            break;
        const api::ImageData view = CurrentFrameData(hxptNone);
        if (!view)
            continue;
        const api::PixelType type = view.PixelType();
        Require(bool(type), E_POINTER);
        // Channels and depth are raised independently, so the result may match no single frame.
        channels = std::max(channels, type.Channels());
        bits = std::max(bits, type.BitsPerChannel());
        floats = floats || type.SampleClass() == hxpsFloat;
    }
    channels_ = channels;
    compatibleType_ = CompatibleTypeCode(channels, bits, floats);
    width_ = first.Width();
    height_ = first.Height();
}

api::ImageData FramesContainer::CurrentFrameData(LONG type)
{
    HXU::FrameDataRequest request;
    if (type != hxptNone)
        request.type = Variant(type);
    return source_->AccessFrameData(request);
}

api::ImageData FramesContainer::GetFrame(LONG index, bool convertType, bool keepSize)
{
    const LONG count = FrameCount();
    if (index < 0 || index >= count)
        return nullptr;
    // With 5 frames in reverse order, index 0 becomes 4 and index 4 becomes 0.
    const LONG sourceIndex = reverse_ ? count - 1 - index : index;
    if (!source_->GoToFrame(std::min(sourceIndex, source_->FrameCount() - 1)))
        return nullptr;
    api::ImageData view = CurrentFrameData(hxptNone);
    if (!convertType)
        return view;
    Require(bool(view), E_POINTER);
    // The source is asked to convert the type first; a copy is made only if type or size still
    // differ.
    if (view.PixelType().TypeCode() != compatibleType_)
        view = CurrentFrameData(compatibleType_);
    const bool fits = view.Width() == width_ && view.Height() == height_ &&
                      view.PixelType().TypeCode() == compatibleType_;
    // With `keepSize` the view goes out as it is. The width is -1 until a format has been
    // determined, and no copy could be sized then.
    if (!keepSize && width_ > 0 && !fits)
        return MakeCompatible(view);
    return view;
}

api::Frame FramesContainer::GetSourceFrameObject(LONG index)
{
    // The index counts in the source's own order; the reverse setting does not apply here.
    if (!source_ || !source_->GoToFrame(index))
        return nullptr;
    const HXU::FrameEntry& entry = source_->Source().CurrentEntry();
    Require(bool(entry.Image()), kNoFramesInEntry);
    return entry.Image().Frame(entry.Frames().IndexAt(source_->Source().CurrentPosition()));
}

api::ImageData FramesContainer::MakeCompatible(const api::ImageData& frame)
{
    const api::Image image = frame.Image();
    Require(bool(image), E_POINTER);
    const LONG frameIndex = frame.Frame();
    // Drops the earlier copy of this frame, so that repeated requests do not pile up copies.
    std::erase_if(cache_, [&](const CompatibleImage& entry) {
        return entry.frame == frameIndex && entry.source == image;
    });
    Require(context_ != nullptr, E_POINTER);
    const api::Image copy =
        NewHostImage(context_->HostEngine(), width_, height_, compatibleType_, hxicfTemporary);
    // Right and bottom are inclusive, hence the -1. A frame of 1000 x 800 in a format of 1024 x
    // 768 shares columns 0 to 999 and rows 0 to 767.
    const PixelArea overlap{0, 0, std::min(frame.Width(), width_) - 1,
                            std::min(frame.Height(), height_) - 1};
    const api::ImageData target = AccessImageData(copy, ViewMode::Write, 0, &overlap);
    // Read in the target's type, so that rows can be copied byte for byte. The area is offset by
    // the view's own left and top within its image.
    const api::ImageData source = frame.Image().CreateDataAccess(
        Variant(compatibleType_), hxiiAllChannels, frameIndex, frame.Left(), frame.Top(),
        frame.Left() + overlap.right, frame.Top() + overlap.bottom);
    const std::size_t rowBytes =
        std::size_t(overlap.Width()) * std::size_t(target.PixelType().BitsPerPixel() / 8);
    for (LONG y = 0; y < overlap.Height(); ++y)
        std::memcpy(target.RowPointer(y, hxdaWrite), source.RowPointer(y, hxdaRead), rowBytes);
    // The entry holds the copy until the frame is converted again or the source is replaced or
    // released.
    cache_.push_back({image, frameIndex, copy});
    return AccessImageData(copy, ViewMode::Read, 0);
}

} // namespace hx::align
