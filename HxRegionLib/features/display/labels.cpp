/*
 * Labels a graphic object with a number run through the client's format, or with text from its
 * feature's source data. The constructor splits the flags into what to show and where; Label then
 * applies placement, colour, font and text, asking ColorFor and TextFor for what varies with the
 * object. A value that cannot be had hides the label.
 */
#include "HxRegionLib/features/display/labels.h"

#include "HxRegionLib/features/display/feature_display.h"
#include "common/values/variant.h"
#include "interfaces/host/graph_shapes.h"

namespace hx::region {
namespace {

constexpr LONG kColorByFlags = -1;

bool ShowsLabel(hxGraphStyle style)
{
    return HasAny(style, hxgsLabelPositionMask);
}

} // namespace

// Members initialize in declaration order, so style_ and number_ are ready for format_. The text
// is parsed only if a value will be shown.
Labeller::Labeller(std::u16string_view text, hxSetLabelTextFlags flags, LONG color,
                   const VARIANT& font)
    : flags_(flags),
      number_(flags & hxsltDisplayNumberMask),
      style_(static_cast<hxGraphStyle>(flags & hxsltLabelStyleMask)),
      color_(color),
      font_(IsMissing(font) ? nullptr : HXU::VariantRequireObject<IFontDisp>(font)),
      format_(ShowsLabel(style_) && number_ != hxsltNoFlags ? text : u"")
{
}

void Labeller::Label(const api::GraphObj& object) const
{
    if (!ShowsLabel(style_))
        return object.SetStyle(hxgsLabelMask, style_);

    // Kept for the last step, since the redraw bit is masked out while the label is being changed.
    const hxGraphStyle redraw = object.Style(hxgsAutoRedraw);
    const bool moves = object.Style(hxgsLabelMask) != style_;
    object.SetStyle(hxgsAutoRedraw | hxgsLabelMask, style_);

    const api::GraphObjText label = object.Label();
    // A label that already has this style keeps its hxgoMoved option.
    if (moves)
        label.As<api::GraphLabelOptions>().SetOptions(hxgoMoved, hxgoNone);
    if (const LONG color = ColorFor(object); color >= 0)
        label.SetTextColor(color);
    if (font_)
        label.SetFont(font_);

    const std::optional<std::u16string> text = TextFor(object);
    label.SetText(text.value_or(u""));
    // Without a value the whole label style gives way to hidden; a blank text only adds the hidden
    // bit and keeps the position.
    if (!text)
        object.SetStyle(hxgsLabelMask, hxgsLabelHidden);
    else if (text->empty() || text == u" ")
        object.SetStyle(hxgsLabelHidden, hxgsLabelHidden);
    object.SetStyle(hxgsAutoRedraw, redraw);
}

// A result of -1 makes Label leave the text colour alone.
LONG Labeller::ColorFor(const api::GraphObj& object) const
{
    if (color_ != kColorByFlags || !HasAny(flags_, hxsltTextColorMask))
        return color_;
    return HasAny(flags_, hxsltCopyBorderColor) ? object.BorderColor() : object.FillColor();
}

std::optional<std::u16string> Labeller::TextFor(const api::GraphObj& object) const
{
    // The object's own identifier needs no feature, so it comes before the display is looked up.
    if (number_ == hxsltDisplayGraphID)
        return format_.Format(object.ID());
    const FeatureDisplay* display = FeatureDisplay::Of(object);
    if (number_ == hxsltNoFlags || !display)
        return std::nullopt;

    const int32_t index = display->IndexOf(object);
    const FeatureRecord& record = display->Data().Record(index);
    switch (number_) {
    case hxsltDisplayFeatureIndex:
        return format_.Format(index);
    case hxsltDisplaySourceData:
        return TextOf(record.sourceData);
    case hxsltDisplaySourceFlags:
        return format_.Format(record.sourceFlags);
    default:
        return format_.Format(object.Link()->featureId);
    }
}

std::optional<std::u16string> Labeller::TextOf(const Variant& sourceData) const
{
    if (sourceData.Type() == VT_R4 || sourceData.Type() == VT_R8)
        return format_.Format(sourceData.As<double>());
    if (sourceData.Type() == VT_BSTR)
        return sourceData.As<std::u16string>();
    // Other types go through a whole number: an empty variant becomes 0, while VT_NULL fails and
    // hides the label.
    Variant whole;
    if (FAILED(VariantChangeType(&whole, &sourceData, 0, VT_I4)))
        return std::nullopt;
    return format_.Format(whole.lVal);
}

void SetLabelColor(const api::GraphObj& object, LONG color)
{
    const api::GraphObjText text = ShowsLabel(object.Style(hxgsLabelMask))
                                       ? object.Label()
                                       : object.TryAs<api::GraphObjText>();
    if (text)
        text.SetTextColor(color);
}

} // namespace hx::region
