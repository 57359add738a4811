#pragma once

// Values of the features of a scan list that follow from their runs alone.

#include "HxRegionLib/geometry/scan_list.h"

namespace hx::region {

/// Sums over the pixels of a feature. They are taken relative to the top left corner of its box,
/// which keeps the second moments exact far from the origin.
struct Moments {
    double area = 0;
    double sumX = 0;
    double sumY = 0;
    double sumXY = 0;
    double sumXX = 0;
    double sumYY = 0;
    CHxRect box;

    void Add(Run run, int32_t y);

    /// In image coordinates; (0, 0) without pixels.
    CHxPointD Centroid() const;
};

std::vector<Moments> FeatureMoments(const CHxScanList& list);

/// The leftmost pixel in the top row of each feature.
std::vector<CHxPoint> FeatureStartPoints(const CHxScanList& list);

/// The checksum of the box and the runs of one feature, or of kAllFeatures.
uint32_t FeatureChecksum(const CHxScanList& list, int32_t label);

} // namespace hx::region
