/*
 * Opens views of host images, copies and converts images, and runs small checks and computations
 * over the pixels of a view. AccessImageData() is where the other functions here get their views:
 * ViewOfSameFrame() reads the image and the frame back from an existing view, and
 * DuplicateImageArea() opens the copy it has just made. Pixel work goes through the typed rows of
 * the header's templates or, where the sample type does not matter, through raw bytes from
 * RowPointer(). No state is kept between calls.
 */
#include "HxAlignLib/frame/image_views.h"

#include "common/values/arrays.h"
#include "interfaces/host/images.h"
#include "interfaces/host/pixel_type.h"
#include "platform/automation/variant.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hx::align {

// Areas that do not meet give an inverted rectangle: columns 0 to 3 and 5 to 9 give left 5 and
// right 3. IsEmpty() reports that, and has to be asked before Width(), which would be -1 here.
PixelArea PixelArea::Intersected(const PixelArea& other) const
{
    return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
            std::min(bottom, other.bottom)};
}

PixelArea AreaOf(const api::ImageData& view)
{
    return {view.Left(), view.Top(), view.Right(), view.Bottom()};
}

api::ImageData AccessImageData(const api::Image& image, ViewMode mode, LONG frame,
                               const PixelArea* area)
{
    (void)mode; // Every view of the host may be written; the mode says what the caller does.
    Require(bool(image), E_POINTER);
    if (!area)
        return image.CreateDataAccess(Variant::Missing(), hxiiAllChannels, frame);
    return image.CreateDataAccess(Variant::Missing(), hxiiAllChannels, frame, area->left, area->top,
                                  area->right, area->bottom);
}

api::ImageData ViewOfSameFrame(const api::ImageData& view, ViewMode mode, const PixelArea* area)
{
    if (!view)
        return nullptr;
    // AccessImageData() takes a null area as the whole frame, so the view's own bounds must be
    // passed on; otherwise a view of a part would grow to the full frame.
    const PixelArea own = AreaOf(view);
    return AccessImageData(view.Image(), mode, view.Frame(), area ? area : &own);
}

api::Image NewHostImage(const api::Engine& engine, LONG width, LONG height, LONG typeCode,
                        LONG creationFlags, LONG frames)
{
    Require(bool(engine), E_POINTER);
    return engine.Images().Add(u"", width, height, frames, Variant(typeCode), creationFlags);
}

api::Image ConvertImageData(const api::ImageData& view, LONG typeCode) noexcept
{
    api::Image image;
    // A failure of the host must not leave this noexcept function. The image then stays null,
    // which is the only sign the caller gets.
    ToHResult([&] { image = view.CopyToImage(Variant(typeCode), hxicfTemporary); });
    return image;
}

std::pair<api::ImageData, api::Image> DuplicateImageArea(const api::Image& image, ViewMode mode,
                                                         const PixelArea* area, LONG frames)
{
    // Everything but the attributes goes with the copy.
    constexpr LONG kMetadata = 0x0C07F000;
    Require(bool(image), E_POINTER);
    const Variant bounds =
        area ? HXU::MakeArray(std::vector<LONG>{area->left, area->top, area->right, area->bottom})
             : Variant::Missing();
    const api::Image copy =
        image.Duplicate(bounds, u"", hxicfTemporary, Variant(frames), kMetadata);
    // The view is opened on the copy, so writing through it leaves the source alone. No area is
    // passed, since the copy already holds nothing but the area.
    return {AccessImageData(copy, mode, 0), copy};
}

bool AllFinite(const api::ImageData& view)
{
    if (view.PixelType().SampleClass() != hxpsFloat)
        return true;
    return WithGreySamples(view, AreaOf(view), [](const auto& samples) {
        for (int y = 0; y < samples.Height(); ++y) {
            const auto* row = samples.Row(y);
            for (int x = 0; x < samples.Width(); ++x) {
                // The lambda is compiled for the integer rows of WithGreySamples() too; the cast
                // gives isfinite() the same float overload for all of them.
                if (!std::isfinite(float(row[x])))
                    return false;
            }
        }
        return true;
    });
}

bool OfOneValue(const api::ImageData& view)
{
    const LONG bits = view.PixelType().BitsPerPixel();
    // An empty view has no first pixel to compare with, so it answers false.
    if (bits % 8 != 0 || view.Width() < 1 || view.Height() < 1)
        return false;
    const auto bytes = std::size_t(bits / 8);
    const auto* first = static_cast<const std::byte*>(view.RowPointer(0, hxdaRead));
    for (LONG y = 0; y < view.Height(); ++y) {
        const auto* row = static_cast<const std::byte*>(view.RowPointer(y, hxdaRead));
        for (LONG x = 0; x < view.Width(); ++x) {
            // Bytes are compared, not numbers: float pixels of 0.0 and -0.0 count as different,
            // while two NaNs with the same bits count as equal.
            if (std::memcmp(row + std::size_t(x) * bytes, first, bytes) != 0)
                return false;
        }
    }
    return true;
}

float MeanOfFloatFrame(const api::ImageData& view)
{
    // RowsOf() casts the row pointers without checking the type, so other types have to leave
    // here.
    if (view.Image().TypeCode() != hxptGrayFloat)
        return 0.0f;
    const Plane<const float> rows = RowsOf<const float>(view);
    float sum = 0.0f;
    for (int y = 0; y < rows.Height(); ++y) {
        const float* row = rows.Row(y);
        for (int x = 0; x < rows.Width(); ++x)
            sum += row[x];
    }
    return sum / float(rows.Width() * rows.Height());
}

LONG SwapQuadrants(const api::ImageData& view)
{
    constexpr LONG kNoView = -117;
    constexpr LONG kOddSize = -121;
    if (!view)
        return kNoView;
    const LONG width = view.Width();
    const LONG height = view.Height();
    if (width % 2 != 0 || height % 2 != 0)
        return kOddSize;
    const LONG halfWidth = width / 2;
    const LONG halfHeight = height / 2;
    // Half a row in bytes is both the length of each exchange and the offset of a row's right
    // half.
    const std::size_t bytes =
        std::size_t(halfWidth) * std::size_t(view.PixelType().BitsPerPixel() / 8);
    std::vector<std::uint8_t> swap(bytes);
    const auto exchange = [&](void* a, void* b) {
        std::memcpy(swap.data(), a, bytes);
        std::memcpy(a, b, bytes);
        std::memcpy(b, swap.data(), bytes);
    };
    // Each pass settles two rows, so the upper half is enough. In a 4 by 4 view, y = 0 trades
    // pixels 0 and 1 of row 0 with pixels 2 and 3 of row 2, then the other two halves, so pixel
    // (0, 0) lands on (2, 2). A second call restores the view.
    for (LONG y = 0; y < halfHeight; ++y) {
        auto* upper = static_cast<std::uint8_t*>(view.RowPointer(y, hxdaWrite));
        auto* lower = static_cast<std::uint8_t*>(view.RowPointer(y + halfHeight, hxdaWrite));
        exchange(upper, lower + bytes);
        exchange(upper + bytes, lower);
    }
    // The view is not committed here; Transpose() does that once it has seen the 0.
    return 0;
}

} // namespace hx::align
