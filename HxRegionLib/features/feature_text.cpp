/*
 * Makes default names and descriptions for features and formats their numbers. ShapeOf reduces a
 * feature to a DescribedShape, ApparentType corrects its type by its geometry, and NounOf picks
 * the word for it. FeatureTexts joins these with the host's words: a name is the type and number,
 * while a description also tells the place. Get and Set put a feature's own text before the
 * generated one, and an empty own text means that there is none.
 */
#include "HxRegionLib/features/feature_text.h"

#include "HxRegionLib/features/messages.h"
#include "HxRegionLib/features/model/feature_queries.h"
#include "HxRegionLib/frame/messages.h"
#include "common/values/geometry.h"

#include <array>
#include <charconv>
#include <cmath>

namespace hx::region {
namespace {

/// Room for any double in fixed notation, which may have 309 digits before the point.
constexpr size_t kMaxNumberLength = 320;

/// The number, whose characters are all ASCII, as UTF-16. A double is written with so many
/// decimals, as printf would write it.
template <class... Format>
std::u16string Digits(auto value, Format... format)
{
    // The result of to_chars is not tested, so the buffer has to suffice. The longest case here is
    // a sign, 309 digits, the point and one decimal, which makes 312 characters.
    std::array<char, kMaxNumberLength> buffer;
    char* const end =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format...).ptr;
    return {buffer.data(), end};
}

/// As printf writes the number with so many decimals. The places of features are mostly whole
/// numbers, which need no rounding and are written much faster as integers.
std::u16string Fixed(double value, int decimals)
{
    constexpr double kLargestExactWhole = 0x1p53;
    // NaN differs from its own truncation and infinity fails the comparison, so both go to the
    // general path and never reach the integer cast.
    if (value != std::trunc(value) || !(std::abs(value) < kLargestExactWhole))
        return Digits(value, std::chars_format::fixed, decimals);
    // The sign is taken from the sign bit because the cast would lose that of negative zero, which
    // printf writes as "-0.0".
    std::u16string text = std::signbit(value) ? u"-" : u"";
    text += Digits(static_cast<int64_t>(std::abs(value)));
    if (decimals > 0)
        text.append(1, u'.').append(decimals, u'0');
    return text;
}

bool IsCircle(hxFeaturesType type)
{
    return HasAll(type, hxftEllipseAny | hxftSquareAny);
}

std::optional<FeatureTextId> NounOf(hxFeaturesType type)
{
    // The combined types have to be tested first. A text object carries the region and line
    // families and would otherwise pass for a polyline or line, and a bitmap for a point.
    if (HasAll(type, kGroupObjectType))
        return kGroupText;
    if (HasAll(type, kBitmapObjectType))
        return kBitmapText;
    if (HasAll(type, kTextObjectType))
        return kTextText;
    if (HasAny(type, hxftEmptyPoints))
        return kPointText;
    // In the line family, the rectangle flag is what marks a straight line.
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
    // Both end pixels count, and the sign shows the direction: 10 to 19 gives 10, and 19 to 10
    // gives -10.
    return static_cast<float>(to - from + (to < from ? -1 : 1));
}

/// The type by what the shape looks like, whatever its status flags say.
hxFeaturesType ApparentType(const DescribedShape& shape)
{
    hxFeaturesType type = shape.type;
    const CHxRectD& b = shape.bounds;
    // Unequal extents always clear the square flag. Equal ones set it, except for an ellipse whose
    // shape disallows it, which keeps the flag it came with.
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

DescribedShape ShapeOf(const CHxFeaturesData& data, int32_t index)
{
    // A lone feature gets -1 and thus no number in its text.
    const bool numbered = data.Count() > 1 && !data.HasOption(hxofNoIndexOnFeatureName);
    DescribedShape shape{FeatureType(data, index), numbered ? index : -1};

    const CSubFeature& geometry = data.Record(index).subFeature;
    if (const Box* box = geometry.AsBox()) {
        shape.bounds = HXU::Widened(box->rect);
        shape.degrees = box->degrees;
        shape.roundness = ToDouble(box->corner.value_or(CHxPointF{}));
    } else if (const Ellipse* ellipse = geometry.AsEllipse()) {
        // The bounds grow from the centre by half of each axis: centre (50, 40), width 20 and
        // height 10 give 40, 35, 60, 45.
        shape.bounds = CHxRectD::AtPoint(ellipse->centre);
        shape.bounds.Inflate(ellipse->width / 2, ellipse->height / 2);
        shape.degrees = ellipse->degrees;
    } else if (shape.type == hxftLine) {
        // The ends keep their order, so right may be less than left; InclusiveExtent allows for
        // that.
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

std::u16string FeatureTexts::TypeText(hxFeaturesType type, int32_t number)
{
    std::u16string text;
    AppendTypeText(text, type, number);
    return text;
}

std::u16string FeatureTexts::DescriptionText(TextKind kind, const DescribedShape& shape)
{
    const hxFeaturesType type = ApparentType(shape);
    // An unknown type has no noun, so even its description ends here, as an empty text.
    if (kind == TextKind::Name || !NounOf(type))
        return TypeText(type, shape.index);

    std::u16string text;
    // The number leads the description, which is why the type text below is given -1.
    if (shape.index >= 0)
        AppendFormatted(text, kIndexFormat, {static_cast<double>(shape.index)});
    // The words for rounded and rotated are left out because AppendPlace gives the radii and the
    // angle instead. It still receives the full type.
    AppendTypeText(text, type & ~(hxftRoundedBoxAny | hxftRotatableAny), -1);
    AppendPlace(text, type, shape);
    return text;
}

std::u16string FeatureTexts::Get(const CHxFeaturesData& data, int32_t index, TextKind kind)
{
    const std::u16string& own = data.Record(index).*TextMember(kind);
    return own.empty() ? DescriptionText(kind, ShapeOf(data, index)) : own;
}

bool FeatureTexts::Set(CHxFeaturesData& data, int32_t index, TextKind kind,
                       std::u16string_view text)
{
    std::u16string& own = data.Record(index).*TextMember(kind);
    // Writing the generated text back to a feature without its own changes nothing, so its text
    // stays generated and follows later edits of the shape.
    if (text == own || (own.empty() && text == DescriptionText(kind, ShapeOf(data, index))))
        return false;
    own = text;
    return true;
}

const std::u16string& FeatureTexts::Word(FeatureTextId id)
{
    // The slot is the distance from kRotatedText, the lowest id in the table; `at` throws for an
    // id outside it. An empty optional means not yet asked, so an empty answer from the host is
    // remembered too.
    std::optional<std::u16string>& word = words_.at(id - kRotatedText);
    if (!word)
        word = HostText(id);
    return *word;
}

void FeatureTexts::AppendTypeText(std::u16string& text, hxFeaturesType type, int32_t number)
{
    const std::optional<FeatureTextId> noun = NounOf(type);
    if (!noun)
        return;

    // A turned circle looks the same, so it is not called rotated. The words are joined without a
    // separator, so any space between them has to be part of the host's word.
    if (HasAll(type, hxftEmptyRegions | hxftRotatableAny) && noun != kCircleText)
        text += Word(kRotatedText);
    if (HasAll(type, hxftRoundedBox))
        text += Word(kRoundedText);
    text += Word(*noun);
    if (number >= 0)
        text += u' ' + Digits(number);
}

/// The host may have translated the text, so it is not trusted as a printf format.
void FeatureTexts::AppendFormatted(std::u16string& text, FeatureTextId id,
                                   std::initializer_list<double> values)
{
    constexpr std::u16string_view kDecimal = u"%.1f";
    constexpr std::u16string_view kInteger = u"%d";
    constexpr size_t kMaxPieceLength = 300;

    // The searches begin here, so a placeholder look-alike in the text that came before stays
    // untouched.
    const size_t start = text.size();
    text += Word(id);
    for (const double value : values) {
        // Each value replaces the leftmost placeholder left, whichever kind it is: "(%.1f, %d)"
        // with 3 and 7 becomes "(3.0, 7)". A kind that is not found yields npos, which is larger
        // than any position. When both are missing the two are equal, and the value is dropped.
        const size_t decimalAt = text.find(kDecimal, start);
        const size_t integerAt = text.find(kInteger, start);
        if (decimalAt < integerAt)
            text.replace(decimalAt, kDecimal.size(), Fixed(value, 1));
        else if (integerAt < decimalAt)
            text.replace(integerAt, kInteger.size(), Fixed(value, 0));
    }
    // The limit counts from `start`, so it cuts this piece and not the text before it.
    text.resize(std::min(text.size(), start + kMaxPieceLength));
}

void FeatureTexts::AppendPlace(std::u16string& text, hxFeaturesType type,
                               const DescribedShape& shape)
{
    const CHxRectD& b = shape.bounds;
    if (NounOf(type) == kPointText)
        return AppendFormatted(text, kAtFormat, {b.left, b.top});
    if (NounOf(type) == kLineText)
        return AppendFormatted(text, kFromToFormat, {b.left, b.top, b.right, b.bottom});

    if (HasAll(type, kTextObjectType))
        AppendFormatted(text, kObjectCountFormat, {static_cast<double>(shape.objectCount)});
    AppendFormatted(text, kBoundedByFormat, {b.left, b.top, b.right, b.bottom});
    if (shape.roundness != CHxPointD{})
        AppendFormatted(text, kRoundedByFormat, {shape.roundness.x, shape.roundness.y});
    // The angle of a circle is left out, in line with AppendTypeText.
    if (shape.degrees != 0 && !IsCircle(type))
        AppendFormatted(text, kRotatedByFormat, {shape.degrees});
}

} // namespace hx::region
