/*
 * Gives a graphic object or template its properties, all kept in one GraphShape. Setters change
 * the shape through Restyle or Reshape, or directly for selection and angle, and then announce the
 * change to the overlay; a template, or an object that has left its overlay, changes silently.
 * Checks throw before anything is written, so a refused value leaves the shape as it was and is
 * not announced. Reading a setting of a template also looks up what it inherits, while other
 * objects answer from their own settings.
 */
#include "host/overlays/graph_object.h"

#include "host/overlays/graph_overlay.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/graph_shapes.h"
#include "platform/base/flags.h"

#include <cmath>

namespace hx::host {

GraphObject::GraphObject(GraphOverlay& overlay, GraphShape shape)
    : overlay_(&overlay), shape_(std::move(shape)), link_{.featureId = -1, .overlay = &overlay}
{
}

// Both pointers are plain ones that keep no overlay alive, so they must be cleared before the
// overlay goes. Link() hands out the address of link_, so whoever holds it sees the null as well.
void GraphObject::LeaveOverlay()
{
    overlay_ = nullptr;
    link_.overlay = nullptr;
}

Appearance GraphObject::FullAppearance() const
{
    // The base comes first and the shape's own given bits are laid over it. A template that was
    // given only a border width of 3 has that width and takes the rest from its overlay, or from
    // the defaults once it has left.
    Appearance full = shape_.IsTemplate() && overlay_
                          ? overlay_->InitialAppearance(shape_.kind, shape_.templateId)
                          : Appearance::Defaults();
    full.Apply(shape_.appearance);
    return full;
}

LONG GraphObject::ValueOf(Trait trait) const
{
    // An object that is no template skips the merge, so a setting it was never given reads as 0
    // and not as the default.
    return shape_.IsTemplate() ? FullAppearance().Get(trait) : shape_.appearance.Get(trait);
}

HRESULT GraphObject::PutTrait(DISPID id, Trait trait, LONG value, LONG mask)
{
    return Restyle(id, [&](Appearance& appearance) { appearance.Set(trait, value, mask); });
}

HRESULT GraphObject::GetFlag(DISPID id, Trait trait, VARIANT_BOOL* on)
{
    return Guarded(id, [&] { Out(on) = ToVariantBool(ValueOf(trait) != 0); });
}

HRESULT GraphObject::PutFlag(DISPID id, Trait trait, VARIANT_BOOL on)
{
    // Any value but VARIANT_FALSE is stored as 1, so VARIANT_TRUE, which is -1, does not end up as
    // all bits set.
    return PutTrait(id, trait, on != VARIANT_FALSE);
}

ShapePoint GraphObject::Checked(ShapePoint point)
{
    Require(std::isfinite(point.x) && std::isfinite(point.y), E_INVALIDARG,
            "The coordinates of a graphic object must be finite.");
    return point;
}

void GraphObject::AnnounceProperty(DISPID id)
{
    if (GraphOverlay* overlay = Reporter())
        overlay->AnnounceProperty(*this, id);
}

void GraphObject::AnnounceGeometry()
{
    if (GraphOverlay* overlay = Reporter())
        overlay->AnnounceGeometry(*this);
}

HRESULT GraphObject::get_ClassName(BSTR* name)
{
    return Guarded(kIdClassName, [&] { Out(name) = AllocBstr(ClassNameOf(shape_.kind)); });
}

HRESULT GraphObject::get_ID(LONG* id)
{
    return Guarded(kIdID, [&] { Out(id) = shape_.id; });
}

HRESULT GraphObject::get_TemplateID(LONG* id)
{
    return Guarded(kIdTemplateID, [&] { Out(id) = shape_.templateId; });
}

HRESULT GraphObject::get_Overlay(IHxGraphOverlay** overlay)
{
    return Guarded(kIdOverlay, [&] { ComPtr(overlay_).CopyTo(overlay); });
}

HRESULT GraphObject::Link(HxGraphLink** link)
{
    // Points into this object, so the link is valid only as long as the object lives.
    return Guarded(kNoMember, [&] { Out(link) = &link_; });
}

HRESULT GraphObject::get_Style(hxGraphStyle mask, hxGraphStyle* style)
{
    return GetTrait(kIdStyle, Trait::Style, style, mask);
}

HRESULT GraphObject::put_Style(hxGraphStyle mask, hxGraphStyle style)
{
    // Only the bits in the mask change and become given: with hxgsVisible as the mask and 0 as the
    // style, that one bit is cleared and the others stay.
    return PutTrait(kIdStyle, Trait::Style, style, mask);
}

HRESULT GraphObject::get_BorderColor(LONG* color)
{
    return GetTrait(kIdBorderColor, Trait::BorderColor, color);
}

HRESULT GraphObject::put_BorderColor(LONG color)
{
    return PutTrait(kIdBorderColor, Trait::BorderColor, color);
}

HRESULT GraphObject::get_FillColor(LONG* color)
{
    return GetTrait(kIdFillColor, Trait::FillColor, color);
}

HRESULT GraphObject::put_FillColor(LONG color)
{
    return PutTrait(kIdFillColor, Trait::FillColor, color);
}

HRESULT GraphObject::get_BorderWidth(LONG* width)
{
    return GetTrait(kIdBorderWidth, Trait::BorderWidth, width);
}

HRESULT GraphObject::put_BorderWidth(LONG width)
{
    return PutTrait(kIdBorderWidth, Trait::BorderWidth, width);
}

HRESULT GraphObject::get_FillStyle(hxGraphFillStyle* style)
{
    return GetTrait(kIdFillStyle, Trait::FillStyle, style);
}

HRESULT GraphObject::put_FillStyle(hxGraphFillStyle style)
{
    return PutTrait(kIdFillStyle, Trait::FillStyle, style);
}

HRESULT GraphObject::get_BorderStyle(hxGraphBorderStyle* style)
{
    return GetTrait(kIdBorderStyle, Trait::BorderStyle, style);
}

HRESULT GraphObject::put_BorderStyle(hxGraphBorderStyle style)
{
    return PutTrait(kIdBorderStyle, Trait::BorderStyle, style);
}

HRESULT GraphObject::get_HasBorder(VARIANT_BOOL* on)
{
    return GetFlag(kIdHasBorder, Trait::HasBorder, on);
}

HRESULT GraphObject::put_HasBorder(VARIANT_BOOL on)
{
    return PutFlag(kIdHasBorder, Trait::HasBorder, on);
}

HRESULT GraphObject::get_LineEnding(hxGraphLineEnd which, hxGraphLineEnding* ending)
{
    // One value can be returned, so anything other than exactly hxgeEnd, both ends together
    // included, reads the start.
    return GetTrait(kIdLineEnding, which == hxgeEnd ? Trait::EndEnding : Trait::StartEnding,
                    ending);
}

HRESULT GraphObject::put_LineEnding(hxGraphLineEnd which, hxGraphLineEnding ending)
{
    // Unlike the getter, this takes both ends at once, with a single announcement.
    return Restyle(kIdLineEnding, [&](Appearance& appearance) {
        if (HasAny(which, hxgeStart))
            appearance.Set(Trait::StartEnding, ending);
        if (HasAny(which, hxgeEnd))
            appearance.Set(Trait::EndEnding, ending);
    });
}

HRESULT GraphObject::get_Selected(VARIANT_BOOL* selected)
{
    return Guarded(kIdSelected, [&] { Out(selected) = ToVariantBool(shape_.selected); });
}

HRESULT GraphObject::put_Selected(VARIANT_BOOL selected)
{
    // The selection is part of the shape and not of its appearance, so Restyle does not fit and
    // the announcement is made here.
    return Guarded(kIdSelected, [&] {
        shape_.selected = selected != VARIANT_FALSE;
        AnnounceProperty(kIdSelected);
    });
}

HRESULT GraphObject::get_Label(IHxGraphObjText** label)
{
    return Guarded(kIdLabel, [&] { MakeLabel(*this).CopyTo(label); });
}

HRESULT GraphObject::GetLabelOffset(LONG* x, LONG* y)
{
    return Guarded(kIdGetLabelOffset, [&] {
        Out(x) = ValueOf(Trait::LabelOffsetX);
        Out(y) = ValueOf(Trait::LabelOffsetY);
    });
}

HRESULT GraphObject::SetLabelOffset(LONG x, LONG y)
{
    // Both offsets are set in one change, so that listeners never hear of a half-moved label.
    return Restyle(kIdSetLabelOffset, [&](Appearance& appearance) {
        appearance.Set(Trait::LabelOffsetX, x);
        appearance.Set(Trait::LabelOffsetY, y);
    });
}

HRESULT GraphObject::ImportProperties(IHxGraphObj* source)
{
    return Restyle(kIdImportProperties, [&](Appearance& appearance) {
        Require(source, E_POINTER);
        const ComPtr<GraphObject> other = ImplementationOf<GraphObject>(source);
        Require(other, hxheWrongInterface);
        // A template copies exactly what the other was given, so that what the other merely
        // inherits stays open here too. Any other object takes the resolved settings, but keeps
        // what decides its own form.
        if (shape_.IsTemplate())
            appearance = other->shape_.appearance;
        else
            appearance.Apply(other->FullAppearance(), Appearance::Scope::Look);
    });
}

HRESULT GraphObject::GetHandle(LONG handle, float* x, float* y)
{
    return Guarded(kIdGetHandle, [&] {
        const ShapePoint position = shape_.Handle(handle);
        Out(x) = position.x;
        Out(y) = position.y;
    });
}

HRESULT GraphObject::SetHandle(LONG handle, float x, float y)
{
    return Reshape(kIdSetHandle, [&](GraphShape& shape) {
        // Checked() runs before the shape is touched, as its result is the argument.
        shape.SetHandle(handle, Checked({x, y}));
    });
}

HRESULT GraphObject::get_Angle(double* degrees)
{
    return Guarded(kIdAngle, [&] { Out(degrees) = shape_.angle; });
}

HRESULT GraphObject::put_Angle(double degrees)
{
    return Guarded(kIdAngle, [&] {
        // Refuses NaN and infinities only; an angle of 370 is kept as 370 and not reduced to a
        // turn.
        Require(std::isfinite(degrees), E_INVALIDARG);
        shape_.angle = degrees;
        AnnounceProperty(kIdAngle);
    });
}

HRESULT GraphObject::GetPosition(float* x, float* y)
{
    return GetHandle(hxghFirst, x, y);
}

HRESULT GraphObject::SetPosition(float x, float y)
{
    return Reshape(kIdSetPosition, [&](GraphShape& shape) { shape.MoveTo(Checked({x, y})); });
}

HRESULT GraphObject::FinishCreation()
{
    return Guarded(kIdFinishCreation, [&] {
        // The flag is set before the announcement, so a second call, even one made during it,
        // announces nothing. Without a reporter the flag stays as it is.
        if (Reporter() && !std::exchange(finished_, true))
            Reporter()->AnnounceCreation(*this);
    });
}

HRESULT GraphObject::Remove()
{
    return Guarded(kIdRemove, [&] {
        if (overlay_)
            overlay_->Delete(*this);
    });
}

HRESULT GraphObject::get_Marks(hxGraphMark mask, hxGraphMark* marks)
{
    return GetTrait(kNoMember, Trait::Marks, marks, mask);
}

HRESULT GraphObject::put_Marks(hxGraphMark mask, hxGraphMark marks)
{
    return PutTrait(kNoMember, Trait::Marks, marks, mask);
}

HRESULT GraphObject::get_ViewFlags(LONG* flags)
{
    return GetTrait(kNoMember, Trait::ViewFlags, flags);
}

HRESULT GraphObject::put_ViewFlags(LONG flags)
{
    return PutTrait(kNoMember, Trait::ViewFlags, flags);
}

HRESULT GraphObject::SetView(IUnknown* view)
{
    // Kept as an identity to compare, not as a reference, so it does not keep the view alive. COM
    // gives the same IUnknown pointer for an object whichever interface is asked, which makes the
    // comparison hold.
    view_ = TryQuery<IUnknown>(view).Get();
    return S_OK;
}

HRESULT GraphObject::BelongsToView(IUnknown* view, VARIANT_BOOL* belongs)
{
    return Guarded(kNoMember, [&] {
        // A null view never matches, not even while no view has been set.
        Out(belongs) = ToVariantBool(view && view_ == TryQuery<IUnknown>(view).Get());
    });
}

} // namespace hx::host
