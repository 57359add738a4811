#pragma once

// Giving features their geometry. The index Count appends a feature, and a higher one adds empty
// features before it. In union form the index is not used: the shape joins the pixels.
//
// A StatusChange without a mask stands for what the collection's options prescribe.

#include "HxRegionLib/features/model/features_data.h"

namespace hx::region {

/// An outline that replaces a shape or a set of pixels keeps the holes of that region.
void SetSubFeature(CHxFeaturesData& data, int32_t index, CSubFeature subFeature,
                   StatusChange status = {});

/// Sets an outline, a polyline or a point. For points, a negative index replaces them all.
void AddFeature(CHxFeaturesData& data, int32_t index, PointSpan points, StatusChange status = {});

// For these two a negative index replaces all features.

void SetEllipseFeature(CHxFeaturesData& data, int32_t index, const Ellipse& ellipse,
                       StatusChange status = {});
void SetShapeFeature(CHxFeaturesData& data, int32_t index, const Box& box,
                     StatusChange status = {});

/// Adds pixels to regions in union form.
void MergeIntoUnion(CHxFeaturesData& data, const CHxScanList& pixels, bool exclusive);

} // namespace hx::region
