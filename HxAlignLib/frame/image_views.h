#pragma once

#include "HxAlignLib/alignment/kernels/plane.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/pixel_type.h"

namespace hx::align {

/// Views of a frame: mode 1 reads, 2 writes.
enum class ViewMode { Read = 1, Write = 2 };

/// An inclusive rectangle of pixels, as the host's views give their areas.
struct PixelArea {
    LONG left = 0;
    LONG top = 0;
    LONG right = -1;
    LONG bottom = -1;
    LONG Width() const { return right - left + 1; }
    LONG Height() const { return bottom - top + 1; }
    bool IsEmpty() const { return right < left || bottom < top; }
    PixelArea Moved(LONG dx, LONG dy) const
    {
        return {left + dx, top + dy, right + dx, bottom + dy};
    }
    PixelArea Intersected(const PixelArea& other) const;
};

PixelArea AreaOf(const api::ImageData& view);

/// A view of one frame of `image`, over `area` or the whole frame.
api::ImageData AccessImageData(const api::Image& image, ViewMode mode, LONG frame,
                               const PixelArea* area = nullptr);

/// A view of another area, or of the same, of the frame that `view` shows.
api::ImageData ViewOfSameFrame(const api::ImageData& view, ViewMode mode,
                               const PixelArea* area = nullptr);

/// A new black image of one frame in the engine's list of images.
api::Image NewHostImage(const api::Engine& engine, LONG width, LONG height, LONG typeCode,
                        LONG creationFlags, LONG frames = 1);

/// A new image of the view's area in another type, or null when the host cannot make one.
api::Image ConvertImageData(const api::ImageData& view, LONG typeCode) noexcept;

/// A writable copy of an image's frame (or of an area of it) as a new image, with its view.
std::pair<api::ImageData, api::Image> DuplicateImageArea(const api::Image& image, ViewMode mode,
                                                         const PixelArea* area, LONG frames);

/// The rows of a view, as samples of one type.
template <class Sample>
Plane<Sample> RowsOf(const api::ImageData& view)
{
    const LONG height = view.Height();
    std::vector<Sample*> rows(static_cast<std::size_t>(height));
    const hxDataAccess access = std::is_const_v<Sample> ? hxdaRead : hxdaWrite;
    for (LONG y = 0; y < height; ++y)
        rows[std::size_t(y)] = static_cast<Sample*>(view.RowPointer(y, access));
    return Plane<Sample>(std::move(rows), view.Width(), view.PixelType().Channels());
}

/// RowsOf() for a view whose rows the host keeps in one block, one stride apart: any view to be
/// read, and a view of the image's own samples, as AccessImageData() makes it, to be written. Only
/// the first row is asked for, which for writing marks the view as written.
template <class Sample>
Plane<Sample> BlockRowsOf(const api::ImageData& view)
{
    const LONG height = view.Height();
    std::vector<Sample*> rows(static_cast<std::size_t>(height));
    if (height > 0) {
        const hxDataAccess access = std::is_const_v<Sample> ? hxdaRead : hxdaWrite;
        using Byte = std::conditional_t<std::is_const_v<Sample>, const std::byte, std::byte>;
        auto* const first = static_cast<Byte*>(view.RowPointer(0, access));
        const auto stride = std::ptrdiff_t(view.RowStride());
        for (LONG y = 0; y < height; ++y)
            rows[std::size_t(y)] = reinterpret_cast<Sample*>(first + y * stride);
    }
    return Plane<Sample>(std::move(rows), view.Width(), view.PixelType().Channels());
}

/// Gives `use` the rows of an area of the view's frame, one sample a pixel: grey of 8 and 16 bits
/// as it is, whose values floats hold exactly, and every other type as floats through the host's
/// conversion.
template <class Use>
decltype(auto) WithGreySamples(const api::ImageData& view, const PixelArea& area, Use&& use)
{
    const api::Image image = view.Image();
    const auto read = [&](const Variant& type) {
        return image.CreateDataAccess(type, hxiiAllChannels, view.Frame(), area.left, area.top,
                                      area.right, area.bottom);
    };
    // Each view lives until its rows have been used.
    switch (image.TypeCode()) {
    case hxptGray8:
        return use(BlockRowsOf<const std::uint8_t>(read(Variant::Missing())));
    case hxptGray16:
        return use(BlockRowsOf<const std::uint16_t>(read(Variant::Missing())));
    default:
        return use(BlockRowsOf<const float>(read(Variant(LONG(hxptGrayFloat)))));
    }
}

/// Whether every sample of the view is a finite number; integers always are.
bool AllFinite(const api::ImageData& view);

/// Whether every pixel of the view holds the bytes of its first, as a frame of one value does.
/// Pixels of a part of a byte are taken to differ.
bool OfOneValue(const api::ImageData& view);

/// The mean of a float view, summed in single precision row by row; 0 for any other type.
float MeanOfFloatFrame(const api::ImageData& view);

/// Exchanges the quadrants of a view diagonally, which moves the zero shift of a correlation from
/// the corner to the centre. -117 without a view, -121 for an odd size.
LONG SwapQuadrants(const api::ImageData& view);

} // namespace hx::align
