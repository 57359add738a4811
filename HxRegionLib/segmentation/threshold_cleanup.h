#pragma once

// What becomes of the pixels that pass a threshold before they are handed on.

#include "HxRegionLib/geometry/feature_selection.h"
#include "HxRegionLib/segmentation/threshold_source.h"
#include "interfaces/HxRegionLib/feature_types.h"

namespace hx::region {

/// Sizes are in pixels of the image, however much the source is reduced.
struct CleanupSettings {
    LONG smoothing = 0;
    /// 1 or less is no limit.
    double minimumArea = 0;
    /// 0 or less is no limit.
    double maximumArea = 0;
    hxRegionBorders borders = hxrbNoBorder;
};

/// Keeps the feature that holds the pixel, if any does.
void KeepFeatureAt(CHxScanList& pixels, CHxPoint pixel);

/// Smooths the outlines, and then drops the features that the settings exclude.
Exclusions CleanUp(CHxScanList& pixels, const CleanupSettings& settings,
                   const ThresholdSource& source);

} // namespace hx::region
