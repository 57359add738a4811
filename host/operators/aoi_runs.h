#pragma once

#include "host/images/host_image.h"

namespace hx::host {

/// The pixels of an image that lie in its area of interest: all, when it has none in force.
class AoiRuns {
public:
    AoiRuns(HostImage& image, bool ignoreAoi);

    /// A rectangle within the image that holds them all.
    const PixelRect& Bounds() const { return bounds_; }

    /// Shows a visitor those parts of a plane that covers Bounds().
    void Visit(const Plane& pixels, const PlaneVisitor& visit) const;

    bool operator==(const AoiRuns&) const = default;

private:
    PixelRect bounds_;
    /// Rectangles of one row each, or the whole image.
    std::vector<PixelRect> runs_;
};

} // namespace hx::host
