#pragma once

// Names and descriptions for features and graphic objects that have none of their own.

#include "HxRegionLib/features/messages.h"
#include "HxRegionLib/features/model/features_data.h"

#include <array>
#include <optional>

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

/// Makes the texts of features that have none of their own. It asks the host for each word of them
/// only once, so one maker serves a whole pass over many features.
class FeatureTexts {
public:
    /// Such as "Rotated Rectangle 3"; a negative number is left out. Empty for an unknown type.
    std::u16string TypeText(hxFeaturesType type, int32_t number);

    std::u16string DescriptionText(TextKind kind, const DescribedShape& shape);

    /// The feature's own text, or else one that is made from its shape.
    std::u16string Get(const CHxFeaturesData& data, int32_t index, TextKind kind);

    /// Tells whether the text changed. An empty one brings the default back.
    bool Set(CHxFeaturesData& data, int32_t index, TextKind kind, std::u16string_view text);

private:
    const std::u16string& Word(FeatureTextId id);
    void AppendTypeText(std::u16string& text, hxFeaturesType type, int32_t number);
    void AppendFormatted(std::u16string& text, FeatureTextId id,
                         std::initializer_list<double> values);
    void AppendPlace(std::u16string& text, hxFeaturesType type, const DescribedShape& shape);

    /// The host's words by their FeatureTextId, each asked for when it is first needed.
    std::array<std::optional<std::u16string>, kObjectCountFormat - kRotatedText + 1> words_;
};

} // namespace hx::region
