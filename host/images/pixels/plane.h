#pragma once

#include "common/values/point_rect.h"
#include "host/images/pixels/pixel_format.h"
#include "host/images/pixels/pixel_memory.h"

#include <span>

namespace hx::host {

/// Inclusive pixel bounds.
using PixelRect = HXU::tCHxRect<LONG>;

/// A rectangle of pixels in memory, rows top-down. A copy shares the pixels.
struct Plane {
    /// Points at the top left pixel.
    PixelMemory memory;
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
    PixelFormat format;

    /// New black pixels, without padding.
    static Plane Allocate(int width, int height, const PixelFormat& format);
    /// New pixels, without padding, whose every sample the caller writes before reading any.
    static Plane AllocateToOverwrite(int width, int height, const PixelFormat& format);

    template <class Sample = std::byte>
    Sample* Row(int y) const
    {
        return reinterpret_cast<Sample*>(memory.get() + y * stride);
    }

    std::size_t SamplesPerRow() const { return std::size_t(width) * format.channels; }
    std::size_t BytesPerRow() const { return width * format.BytesPerPixel(); }
    PixelRect Bounds() const { return {0, 0, width - 1, height - 1}; }

    /// A part of the same pixels. `area` lies within Bounds().
    Plane Crop(const PixelRect& area) const;
};

/// Between planes of one size and pixel size.
void CopyPixels(const Plane& source, const Plane& target);

/// Makes every pixel black.
void ClearPixels(const Plane& target);

/// Between planes of one size and sample type. The target's other channels stay.
void CopyChannel(const Plane& source, int sourceChannel, const Plane& target, int targetChannel);

/// A new plane of the pixels where the listed columns and rows cross.
Plane PickPixels(const Plane& source, std::span<const int> columns, std::span<const int> rows);

} // namespace hx::host
