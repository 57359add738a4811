/*
 * Allocates planes, makes views of parts of them and copies pixels between them. A new plane's
 * stride is exactly one row, while a crop keeps the stride of the plane it came from, so the
 * copying functions find rows through Row() and leave the bytes between them alone. Matching sizes
 * and sample types are up to the caller.
 */
#include "host/images/pixels/plane.h"

#include <cstring>

namespace hx::host {

Plane Plane::Allocate(int width, int height, const PixelFormat& format)
{
    const std::size_t stride = width * format.BytesPerPixel();
    return {AllocatePixels(AffordableSize({stride, std::size_t(height)})), width, height, stride,
            format};
}

Plane Plane::AllocateToOverwrite(int width, int height, const PixelFormat& format)
{
    const std::size_t stride = width * format.BytesPerPixel();
    return {AllocatePixelsToOverwrite(AffordableSize({stride, std::size_t(height)})), width, height,
            stride, format};
}

Plane Plane::Crop(const PixelRect& area) const
{
    // The pointer to the corner shares ownership of the whole block, so a small crop keeps all of
    // the plane's memory alive. With a stride of 30 and 3 bytes per pixel, left 2 and top 1 start
    // at byte 36.
    std::byte* const corner = Row(area.top) + area.left * format.BytesPerPixel();
    return {PixelMemory(memory, corner), int(area.Width()), int(area.Height()), stride, format};
}

void CopyPixels(const Plane& source, const Plane& target)
{
    const std::size_t bytes = source.BytesPerRow();
    for (int y = 0; y < source.height; ++y)
        std::memcpy(target.Row(y), source.Row(y), bytes);
}

void ClearPixels(const Plane& target)
{
    // Not the stride: in a crop, the bytes beyond this belong to pixels of the larger plane.
    const std::size_t bytes = target.BytesPerRow();
    for (int y = 0; y < target.height; ++y)
        std::memset(target.Row(y), 0, bytes);
}

void CopyChannel(const Plane& source, int sourceChannel, const Plane& target, int targetChannel)
{
    WithSampleType(source.format, [&]<class Sample>(Sample) {
        const std::size_t width = source.width;
        const std::size_t sourceStep = source.format.channels;
        const std::size_t targetStep = target.format.channels;
        for (int y = 0; y < source.height; ++y) {
            const Sample* from = source.Row<Sample>(y) + sourceChannel;
            Sample* to = target.Row<Sample>(y) + targetChannel;
            for (std::size_t x = 0; x < width; ++x)
                to[x * targetStep] = from[x * sourceStep];
        }
    });
}

Plane PickPixels(const Plane& source, std::span<const int> columns, std::span<const int> rows)
{
    Plane picked = Plane::Allocate(int(columns.size()), int(rows.size()), source.format);
    WithSampleType(source.format, [&]<class Sample>(Sample) {
        const std::size_t channels = source.format.channels;
        // One pointer runs through all the rows, which works because Allocate leaves no padding.
        // Columns may repeat and come in any order: {2, 0, 0} gives three pixels in each row.
        Sample* to = picked.Row<Sample>(0);
        for (const int y : rows) {
            const Sample* from = source.Row<Sample>(y);
            for (const int x : columns) {
                for (std::size_t channel = 0; channel < channels; ++channel)
                    *to++ = from[x * channels + channel];
            }
        }
    });
    return picked;
}

} // namespace hx::host
