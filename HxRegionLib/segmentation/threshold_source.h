#pragma once

#include "HxRegionLib/geometry/scan_list.h"
#include "HxRegionLib/segmentation/row_classifier.h"
#include "common/progress/progress_meter.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/pixel_type.h"

#include <optional>

namespace hx::region {

SourceFormat FormatOf(const api::PixelType& type);

/// The pixels that a threshold works on. Its coordinates are those of the image, reduced as much as
/// the view is.
class ThresholdSource {
public:
    struct Classified {
        CHxScanList pixels;
        /// Only the rows that were done by then, from the bottom up, have pixels.
        bool cancelled = false;
    };

    explicit ThresholdSource(api::ImageData view);

    const CHxRect& Bounds() const { return bounds_; }
    /// Pixels of the image per pixel of the source.
    Scale SizeRatio() const { return ratio_; }
    bool IsReduced() const { return ratio_.x != 1 || ratio_.y != 1; }
    CHxPoint FromImage(CHxPoint pixel) const;

    /// The channels of a pixel within the bounds.
    std::vector<double> ValuesAt(CHxPoint pixel) const;

    /// The area of interest, or without one the bounds.
    const CHxScanList& Area() const { return area_; }
    /// The area of interest in pixels of the image, if there is one.
    const std::optional<CHxScanList>& FullArea() const { return fullArea_; }

    /// The pixels of the area that pass, with the progress of its rows.
    Classified Classify(const CHxThresholdOneSection& classifier, bool connect8,
                        HXU::CHxProgressMeter& meter) const;

private:
    api::ImageData view_;
    CHxRect bounds_;
    Scale ratio_;
    std::optional<CHxScanList> fullArea_;
    CHxScanList area_;
};

} // namespace hx::region
