#include "HxRegionLib/features/feature_text.h"

#include "HxRegionLib/features/messages.h"
#include "HxRegionLib/features/model/feature_queries.h"
#include "HxRegionLib/frame/messages.h"
#include "common/values/geometry.h"
#include "platform/text/encoding.h"

#include <fmt/format.h>

namespace hx::region {
namespace {

constexpr size_t kMaxPieceLength = 300;

/// The host may have translated the text, so it is not trusted as a printf format.
std::u16string Formatted(FeatureTextId id, std::initializer_list<double> values)
{
    constexpr std::u16string_view kDecimal = u"%.1f";
    constexpr std::u16string_view kInteger = u"%d";

    std::u16string text = HostText(id);
    for (const double value : values) {
        const size_t decimalAt = text.find(kDecimal);
        const size_t integerAt = text.find(kInteger);
        if (decimalAt < integerAt)
            text.replace(decimalAt, kDecimal.size(), FromUtf8(fmt::format("{:.1f}", value)));
        else if (integerAt < decimalAt)
            text.replace(integerAt, kInteger.size(), FromUtf8(fmt::format("{:.0f}", value)));
    }
    return text.substr(0, kMaxPieceLength);
}

bool IsCircle(hxFeaturesType type)
{
    return HasAll(type, hxftEllipseAny | hxftSquareAny);
}

std::optional<FeatureTextId> NounOf(hxFeaturesType type)
{
    if (HasAll(type, kGroupObjectType))
        return kGroupText;
    if (HasAll(type, kBitmapObjectType))
        return kBitmapText;
    if (HasAll(type, kTextObjectType))
        return kTextText;
    if (HasAny(type, hxftEmptyPoints))
        return kPointText;
    if (HasAny(type, hxftEmptyLines))
        return HasAny(type, hxftRectangleAny) ? kLineText : kPolylineText;
    if (!HasAny(type, hxftEmptyRegions))
        return std::nullopt;
    if (HasAny(type, hxftEllipseAny))
        return IsCircle(type) ? kCircleText : kEllipseText;
    if (HasAny(type, hxftRectangleAny | hxftRoundedBoxAny))
        return HasAny(type, hxftSquareAny) ? kSquareText : kRectangleText;
    return kPolygonText;
}

/// As a float, or the rounding of its edges would decide whether a circle is one.
float InclusiveExtent(double from, double to)
{
    return static_cast<float>(to - from + (to < from ? -1 : 1));
}

/// The type by what the shape looks like, whatever its status flags say.
hxFeaturesType ApparentType(const DescribedShape& shape)
{
    hxFeaturesType type = shape.type;
    const CHxRectD& b = shape.bounds;
    if (InclusiveExtent(b.left, b.right) != InclusiveExtent(b.top, b.bottom))
        SetFlags(type, hxftSquareAny, false);
    else if (shape.allowSquare || !HasAny(type, hxftEllipseAny))
        SetFlags(type, hxftSquareAny);
    if (HasAny(type, hxftRoundedBoxAny))
        SetFlags(type, hxftRectangleAny);
    if (shape.roundness != CHxPointD{})
        SetFlags(type, hxftRoundedBoxAny);
    SetFlags(type, hxftRotatableAny, shape.degrees != 0);
    return type;
}

std::u16string PlaceText(hxFeaturesType type, const DescribedShape& shape)
{
    const CHxRectD& b = shape.bounds;
    if (NounOf(type) == kPointText)
        return Formatted(kAtFormat, {b.left, b.top});
    if (NounOf(type) == kLineText)
        return Formatted(kFromToFormat, {b.left, b.top, b.right, b.bottom});

    std::u16string text;
    if (HasAll(type, kTextObjectType))
        text = Formatted(kObjectCountFormat, {static_cast<double>(shape.objectCount)});
    text += Formatted(kBoundedByFormat, {b.left, b.top, b.right, b.bottom});
    if (shape.roundness != CHxPointD{})
        text += Formatted(kRoundedByFormat, {shape.roundness.x, shape.roundness.y});
    if (shape.degrees != 0 && !IsCircle(type))
        text += Formatted(kRotatedByFormat, {shape.degrees});
    return text;
}

DescribedShape ShapeOf(const CHxFeaturesData& data, int32_t index)
{
    const bool numbered = data.Count() > 1 && !data.HasOption(hxofNoIndexOnFeatureName);
    DescribedShape shape{FeatureType(data, index), numbered ? index : -1};

    const CSubFeature& geometry = data.Record(index).subFeature;
    if (const Box* box = geometry.AsBox()) {
        shape.bounds = HXU::Widened(box->rect);
        shape.degrees = box->degrees;
        shape.roundness = ToDouble(box->corner.value_or(CHxPointF{}));
    } else if (const Ellipse* ellipse = geometry.AsEllipse()) {
        shape.bounds = CHxRectD::AtPoint(ellipse->centre);
        shape.bounds.Inflate(ellipse->width / 2, ellipse->height / 2);
        shape.degrees = ellipse->degrees;
    } else if (shape.type == hxftLine) {
        const PointSpan ends = geometry.GetPoints();
        shape.bounds = {ends[0].x, ends[0].y, ends[1].x, ends[1].y};
    } else {
        shape.bounds = HXU::Widened(FeatureBoundsF(data, index));
    }
    return shape;
}

auto TextMember(TextKind kind)
{
    return kind == TextKind::Name ? &FeatureRecord::name : &FeatureRecord::description;
}

} // namespace

std::u16string FeatureTypeText(hxFeaturesType type, int32_t number)
{
    const std::optional<FeatureTextId> noun = NounOf(type);
    if (!noun)
        return {};

    std::u16string text;
    if (HasAll(type, hxftEmptyRegions | hxftRotatableAny) && noun != kCircleText)
        text += HostText(kRotatedText);
    if (HasAll(type, hxftRoundedBox))
        text += HostText(kRoundedText);
    text += HostText(*noun);
    return number < 0 ? text : text + FromUtf8(fmt::format(" {}", number));
}

std::u16string FeatureDescriptionText(TextKind kind, const DescribedShape& shape)
{
    const hxFeaturesType type = ApparentType(shape);
    if (kind == TextKind::Name || !NounOf(type))
        return FeatureTypeText(type, shape.index);

    std::u16string text;
    if (shape.index >= 0)
        text = Formatted(kIndexFormat, {static_cast<double>(shape.index)});
    text += FeatureTypeText(type & ~(hxftRoundedBoxAny | hxftRotatableAny), -1);
    return text + PlaceText(type, shape);
}

std::u16string FeatureText(const CHxFeaturesData& data, int32_t index, TextKind kind)
{
    const std::u16string& own = data.Record(index).*TextMember(kind);
    return own.empty() ? FeatureDescriptionText(kind, ShapeOf(data, index)) : own;
}

bool SetFeatureText(CHxFeaturesData& data, int32_t index, TextKind kind, std::u16string_view text)
{
    std::u16string& own = data.Record(index).*TextMember(kind);
    if (text == own || text == FeatureText(data, index, kind))
        return false;
    own = text;
    return true;
}

} // namespace hx::region
