#include "HxAlignLib/alignment/resample_image.h"

#include "interfaces/host/pixel_type.h"

#include <cstring>

namespace hx::align {
namespace {

template <class Sample, class Out = Sample>
void Bilinear(const api::ImageData& source, const api::ImageData& target,
              const Placement& placement)
{
    ResampleBilinear(BlockRowsOf<const Sample>(source), BlockRowsOf<Out>(target), placement);
}

/// Whether the target holds floats for a source of one short integer sample a pixel.
bool IntoFloats(const api::PixelType& source, const api::PixelType& target)
{
    return target.SampleClass() == hxpsFloat && source.SampleClass() != hxpsFloat &&
           source.BytesPerSample() <= 2 && source.Channels() == 1 && target.Channels() == 1;
}

void ResampleBySampleType(const api::ImageData& source, const api::ImageData& target,
                          const Placement& placement)
{
    const api::PixelType type = source.PixelType();
    const bool floats = type.SampleClass() == hxpsFloat;
    if (IntoFloats(type, target.PixelType())) {
        return type.BytesPerSample() == 1
                   ? Bilinear<std::uint8_t, float>(source, target, placement)
                   : Bilinear<std::uint16_t, float>(source, target, placement);
    }
    switch (type.BytesPerSample()) {
    case 1:
        return Bilinear<std::uint8_t>(source, target, placement);
    case 2:
        return Bilinear<std::uint16_t>(source, target, placement);
    case 4:
        return floats ? Bilinear<float>(source, target, placement)
                      : Bilinear<std::uint32_t>(source, target, placement);
    case 8:
        return Bilinear<double>(source, target, placement);
    default: // No kernel: the target is black.
        const std::size_t rowBytes = (std::size_t(target.Width()) * type.BitsPerPixel() + 7) / 8;
        for (LONG y = 0; y < target.Height(); ++y)
            std::memset(target.RowPointer(y, hxdaWrite), 0, rowBytes);
    }
}

/// Writes every row of the target: the source's pixels of `from` at (`toLeft`, `toTop`), both in
/// view coordinates, and black around them, so that the target may start as any bytes at all.
void CopyArea(const api::ImageData& source, const api::ImageData& target, const PixelArea& from,
              LONG toLeft, LONG toTop)
{
    const std::size_t pixelBytes = std::size_t(source.PixelType().BitsPerPixel() / 8);
    const std::size_t targetBytes = std::size_t(target.Width()) * pixelBytes;
    const std::size_t left = std::size_t(toLeft) * pixelBytes;
    const std::size_t copied = from.IsEmpty() ? 0 : std::size_t(from.Width()) * pixelBytes;
    for (LONG y = 0; y < target.Height(); ++y) {
        auto* out = static_cast<std::uint8_t*>(target.RowPointer(y, hxdaWrite));
        const LONG sourceRow = from.top + y - toTop;
        if (copied == 0 || sourceRow < from.top || sourceRow > from.bottom) {
            std::memset(out, 0, targetBytes);
            continue;
        }
        const auto* in = static_cast<const std::uint8_t*>(source.RowPointer(sourceRow, hxdaRead));
        std::memset(out, 0, left);
        std::memcpy(out + left, in + std::size_t(from.left) * pixelBytes, copied);
        std::memset(out + left + copied, 0, targetBytes - left - copied);
    }
}

void ShiftFrame(const api::ImageData& source, const api::ImageData& target, Shift shift,
                const std::optional<ShiftBounds>& bounds, Shift offset)
{
    const PixelArea frame{0, 0, source.Width() - 1, source.Height() - 1};
    const Shift move =
        bounds ? Shift{shift.x - bounds->lowest.x, shift.y - bounds->lowest.y} : shift;
    // Where the frame lands on the canvas; without bounds the canvas is the frame.
    PixelArea landing = frame.Moved(move.x, move.y);
    if (!bounds)
        landing = landing.Intersected(frame);
    const PixelArea onTarget = landing.Moved(-offset.x, -offset.y)
                                   .Intersected({0, 0, target.Width() - 1, target.Height() - 1});
    // A frame shifted off the target leaves it black.
    const PixelArea from =
        onTarget.IsEmpty() ? PixelArea{} : onTarget.Moved(offset.x - move.x, offset.y - move.y);
    CopyArea(source, target, from, onTarget.left, onTarget.top);
}

} // namespace

void ResampleFrame(const api::ImageData& source, const api::ImageData& target,
                   const Placement& placement, const std::optional<ShiftBounds>& bounds,
                   Shift offset)
{
    // Rows are copied as they are only onto pixels of their own type.
    if (placement.angle == 0.0f && placement.scale == 1.0f &&
        !IntoFloats(source.PixelType(), target.PixelType())) {
        return ShiftFrame(source, target, placement.shift, bounds, offset);
    }
    // The target's top-left pixel lies at the canvas's offset, and the canvas's at the lowest
    // shift: moving the frame's content by the difference puts it where its transform says.
    const Shift origin{offset.x + (bounds ? bounds->lowest.x : 0),
                       offset.y + (bounds ? bounds->lowest.y : 0)};
    Placement onTarget = placement;
    onTarget.shift = {placement.shift.x - origin.x, placement.shift.y - origin.y};
    ResampleBySampleType(source, target, onTarget);
}

} // namespace hx::align
