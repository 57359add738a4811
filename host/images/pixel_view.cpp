/*
 * Serves one rectangle of an image frame in a requested format, channel and size, and takes
 * changes to it back. Pixels are loaded on first use and kept; for a frame held in memory they
 * share the frame's memory unless something must be converted, reduced or picked out. Writing
 * begins with PixelsToWrite(), which marks rows, and ends with Commit(), which converts just the
 * marked rows back with the inverse of the scaling that loading stored. The free functions at the
 * end choose size ratios.
 */
#include "host/images/pixel_view.h"

#include "common/values/geometry.h"
#include "interfaces/host/errors.h"

namespace hx::host {
PixelView::PixelView(ImageModel& image, ViewRequest request)
    : image_(image), request_(std::move(request))
{
    request_.format.Validate();
    request_.frame = image.ResolveFrame(request_.frame);
    request_.area = request_.area.ClippedTo(image.Frames().Bounds());
    // A negative channel passes this test.
    Require(request_.channel < request_.format.channels, hxheIndexOutOfRange);
    // Tested after clipping, so an area that lies wholly outside the image is refused too.
    Require(!request_.area.IsEmpty(), hxheNoOverlap);
    for (const double ratio : {request_.ratio.x, request_.ratio.y})
        Require(ratio >= 1 && std::isfinite(ratio), E_INVALIDARG, "A size ratio is at least 1.");
    // Nothing holds the whole of such a frame, which written rows would go back into.
    if (image.Frames().ReadsByArea(request_.frame))
        request_.readOnly = true;
}

PixelFormat PixelView::Format() const
{
    return TakesOneChannel() ? request_.format.SingleChannel() : request_.format;
}

PixelRect PixelView::Bounds() const
{
    return HXU::RectIntToDouble(request_.area, request_.ratio);
}

const Plane& PixelView::Pixels()
{
    if (!pixels_)
        pixels_ = Load();
    return *pixels_;
}

bool PixelView::CopiesFromFrame() const
{
    // Once the view has pixels of its own, they may hold changes that Commit() has not brought
    // back yet, so CopyTo() must then read them and not the frame.
    return !pixels_ && !TakesOneChannel() && request_.ratio == kFullSize &&
           !image_.Frames().ReadsByArea(request_.frame);
}

void PixelView::CopyTo(const Plane& target)
{
    if (!CopiesFromFrame())
        return CopyPixels(Pixels(), target);
    scaling_ = image_.ScalingTo(request_.format);
    ConvertPixels(image_.Frames().Pixels(request_.frame).Crop(request_.area), target, scaling_);
}

const Plane& PixelView::Luminance()
{
    const PixelFormat format = Format();
    // A single palette channel holds indices, not brightness, so it has to take the conversion
    // below.
    if (format.channels == 1 && format.colorClass != hxpcPalette)
        return Pixels();
    if (!luminance_) {
        const Plane& pixels = Pixels();
        const PixelFormat gray = {.sampleClass = hxpsFloat, .bitsPerChannel = 64};
        luminance_ =
            InFormat(pixels, gray, NaturalScaling(format, gray, [&] { return image_.Range(); }));
    }
    return *luminance_;
}

const Plane& PixelView::PixelsToWrite(int top, int bottom)
{
    if (changedRows_.empty()) {
        Require(!request_.readOnly && request_.ratio == kFullSize, E_ACCESSDENIED,
                "The view can only be read.");
        Pixels();
        // A store that loads on demand holds the frame itself from here on. Otherwise the frame
        // could leave the cache and be loaded anew without the changes.
        image_.Frames().PixelsToWrite(request_.frame);
        changedRows_.resize(pixels_->height);
    }
    luminance_.reset();
    // Both ends are included: 2 and 4 mark the rows 2, 3 and 4. They count from the top of the
    // view and must lie within its height.
    std::fill(changedRows_.begin() + top, changedRows_.begin() + bottom + 1, true);
    return *pixels_;
}

bool PixelView::Commit()
{
    if (changedRows_.empty())
        return false;
    // Without a copy the changes are in the frame's memory already, and only the image has to be
    // told.
    if (IsCopy()) {
        const Plane target = image_.Frames().PixelsToWrite(request_.frame).Crop(request_.area);
        for (int y = 0; y < target.height; ++y) {
            const PixelRect row = {0, y, target.width - 1, y};
            if (changedRows_[y])
                StoreRow(pixels_->Crop(row), target.Crop(row));
        }
    }
    changedRows_.clear();
    image_.NotePixelsChanged();
    return true;
}

bool PixelView::IsCopy() const
{
    // The ratio plays no part, since PixelsToWrite() accepts nothing but full size.
    return TakesOneChannel() || !SamePixels(request_.format, image_.Format());
}

Plane PixelView::Load()
{
    scaling_ = image_.ScalingTo(request_.format);
    FrameStore& frames = image_.Frames();
    Plane area;
    if (frames.ReadsByArea(request_.frame))
        area = frames.Area(request_.frame, request_.area, request_.ratio);
    else if (request_.ratio == kFullSize)
        area = frames.Pixels(request_.frame).Crop(request_.area);
    else
        area = Reduce(frames.Pixels(request_.frame));
    // Converting after the reduction spends no work on pixels that the reduction leaves out.
    const Plane converted = InFormat(area, request_.format, scaling_);
    if (!TakesOneChannel())
        return converted;
    Plane channel = Plane::Allocate(area.width, area.height, Format());
    CopyChannel(converted, request_.channel, channel, 0);
    return channel;
}

Plane PixelView::Reduce(const Plane& frame) const
{
    // The area may cover a cell at its border without covering the cell's centre.
    const auto centerOf = [&](LONG column, LONG row) {
        const PixelRect center = HXU::RectDoubleToInt({column, row, column, row}, request_.ratio);
        const PixelRect& area = request_.area;
        return HXU::tCHxPoint<LONG>{std::clamp(center.left, area.left, area.right),
                                    std::clamp(center.top, area.top, area.bottom)};
    };
    const PixelRect cells = Bounds();
    // One pixel stands for each cell. Its column does not depend on the row, nor its row on the
    // column, so one list for each axis is enough.
    std::vector<int> columns;
    for (LONG column = cells.left; column <= cells.right; ++column)
        columns.push_back(centerOf(column, cells.top).x);
    std::vector<int> rows;
    for (LONG row = cells.top; row <= cells.bottom; ++row)
        rows.push_back(centerOf(cells.left, row).y);
    return PickPixels(frame, columns, rows);
}

void PixelView::StoreRow(const Plane& row, const Plane& target) const
{
    if (!TakesOneChannel()) {
        ConvertPixels(row, target, scaling_.Inverse());
        return;
    }
    // One channel may depend on all those of the frame, as a hue does on red, green and blue. So
    // whole pixels are converted, the channel is replaced and everything goes back.
    const Plane allChannels = InFormat(target, request_.format, scaling_);
    CopyChannel(row, 0, allChannels, request_.channel);
    // InFormat() returns the target itself where the formats agree; CopyChannel() has then written
    // straight into the frame.
    if (allChannels.memory != target.memory)
        ConvertPixels(allChannels, target, scaling_.Inverse());
}

std::optional<SizeRatio> RatioForFraction(const PixelRect& area, double fraction)
{
    // Negated so that a NaN gives nothing as well. A fraction of 0.001 of 10 by 10 pixels leaves
    // 0.1 of a pixel, hence no ratio.
    if (!(fraction * double(area.Width()) * double(area.Height()) >= 1))
        return std::nullopt;
    // The fraction is shared between two axes: 0.25 gives 2 on each. Fractions above 1 do not
    // enlarge.
    const double ratio = std::max(1.0, 1 / std::sqrt(fraction));
    return SizeRatio{ratio, ratio};
}

SizeRatio NaturalRatio(SizeRatio wanted)
{
    return {std::max(1.0, std::round(wanted.x)), std::max(1.0, std::round(wanted.y))};
}

SizeRatio NaturalRatioAtLeast(SizeRatio wanted)
{
    const auto whole = [](double ratio) {
        // With the tolerance taken off first, 2.0000000001 stays 2, while 2.1 becomes 3.
        return std::max(1.0, std::ceil(ratio - kRatioTolerance));
    };
    return {whole(wanted.x), whole(wanted.y)};
}

} // namespace hx::host
