#pragma once

// Names and descriptions for features and graphic objects that have none of their own.

#include "HxRegionLib/features/model/features_data.h"

namespace hx::region {

/// Graphic objects that are no features, as combinations of families.
inline constexpr hxFeaturesType kTextObjectType = hxftEmptyRegions | hxftEmptyLines;
inline constexpr hxFeaturesType kBitmapObjectType = hxftEmptyRegions | hxftEmptyPoints;
inline constexpr hxFeaturesType kGroupObjectType = hxftMaskFeatureType;

enum class TextKind { Name, Description };

struct DescribedShape {
    hxFeaturesType type = hxftEmptyAny;
    /// Left out when negative.
    int32_t index = -1;
    /// Before the rotation. For a straight line, its two ends.
    CHxRectD bounds = {};
    double degrees = 0;
    CHxPointD roundness = {};
    int32_t objectCount = 0;
    /// Whether an ellipse with equal axes is called a circle.
    bool allowSquare = true;
};

/// Such as "Rotated Rectangle 3"; a negative number is left out. Empty for an unknown type.
std::u16string FeatureTypeText(hxFeaturesType type, int32_t number);

std::u16string FeatureDescriptionText(TextKind kind, const DescribedShape& shape);

/// The feature's own text, or else one that is made from its shape.
std::u16string FeatureText(const CHxFeaturesData& data, int32_t index, TextKind kind);

/// Tells whether the text changed. An empty one brings the default back.
bool SetFeatureText(CHxFeaturesData& data, int32_t index, TextKind kind, std::u16string_view text);

} // namespace hx::region
