#pragma once

#include "host/images/image_model.h"

namespace hx::host {

/// Image pixels for each pixel of a view.
using SizeRatio = HXU::tCHxPoint<double>;

inline constexpr SizeRatio kFullSize = {1, 1};

/// Which pixels a view shows, and how.
struct ViewRequest {
    PixelFormat format;
    /// One channel of `format`, or all for a negative one.
    int channel = hxiiAllChannels;
    int frame = hxiiCurrentFrame;
    /// In image pixels. It is clipped to the image.
    PixelRect area;
    SizeRatio ratio = kFullSize;
    bool readOnly = false;
};

/// A rectangle of one frame: the frame's own memory where nothing is converted, and else a copy.
/// No pixel is touched before one is asked for.
class PixelView {
public:
    /// Throws for a frame, a channel or an area that the image does not have.
    PixelView(ImageModel& image, ViewRequest request);

    const ViewRequest& Request() const { return request_; }
    int Frame() const { return request_.frame; }
    SizeRatio Ratio() const { return request_.ratio; }
    PixelFormat Format() const;
    /// Within the image as the ratio reduces it.
    PixelRect Bounds() const;

    const Plane& Pixels();
    /// Whether CopyTo() converts the frame's pixels straight into its target: the view has made
    /// no copy of its own yet, and shows all channels of an area at full size.
    bool CopiesFromFrame() const;
    /// Writes Pixels() into a plane of the size of Bounds() and of the view's format.
    void CopyTo(const Plane& target);
    /// Pixels() as one channel of grey, unrounded. It is worked out once.
    const Plane& Luminance();
    /// Pixels(), of which the rows from `top` to `bottom` are about to be changed.
    const Plane& PixelsToWrite(int top, int bottom);
    /// Brings changed rows into the frame, and tells whether there were any.
    bool Commit();

private:
    bool TakesOneChannel() const { return request_.channel >= 0 && request_.format.channels > 1; }
    bool IsCopy() const;
    Plane Load();
    Plane Reduce(const Plane& frame) const;
    void StoreRow(const Plane& row, const Plane& target) const;

    ImageModel& image_;
    ViewRequest request_;
    ValueScaling scaling_;
    std::optional<Plane> pixels_;
    std::optional<Plane> luminance_;
    /// Empty while nothing is written. No other rows go back, since conversions lose precision.
    std::vector<bool> changedRows_;
};

/// The ratio that brings an area down to a fraction of its pixels, at least. Nothing when there is
/// none.
std::optional<SizeRatio> RatioForFraction(const PixelRect& area, double fraction);

/// Ratios that are whole but for rounding count as whole.
inline constexpr double kRatioTolerance = 1e-9;

/// Of the ratios that an image in memory offers, any whole number: the nearest to `wanted`, and
/// the least that reduces at least as much.
SizeRatio NaturalRatio(SizeRatio wanted);
SizeRatio NaturalRatioAtLeast(SizeRatio wanted);

} // namespace hx::host
