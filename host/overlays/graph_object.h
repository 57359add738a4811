#pragma once

#include "host/objects/service.h"
#include "host/overlays/shape.h"
#include "interfaces/host/graph_object.h"

namespace hx::host {

class GraphOverlay;

/// What all graphic objects and templates have. An object may outlive its place in the overlay: it
/// then keeps its settings and tells nobody of changes.
class GraphObject : public Service<IHxGraphObj, IHxGraphMarking, Implementation<GraphObject>> {
public:
    static constexpr IID kImplementationIid = Guid("E4584412-EE1E-11D3-A9EB-0050040ABF1C");

    GraphObject(GraphOverlay& overlay, GraphShape shape);

    const GraphShape& Model() const { return shape_; }

    /// Called by the overlay as it lets the object go.
    void LeaveOverlay();
    /// Loaded and copied objects are not announced as new.
    void MarkFinished() { finished_ = true; }

    /// Every setting; a template gives what it inherits too.
    Appearance FullAppearance() const;

    // The whole of a property's getter or setter.
    template <class Value>
    HRESULT GetTrait(DISPID id, Trait trait, Value* value, LONG mask = Appearance::kAllBits)
    {
        return Guarded(id, [&] { Out(value) = static_cast<Value>(ValueOf(trait) & mask); });
    }
    HRESULT PutTrait(DISPID id, Trait trait, LONG value, LONG mask = Appearance::kAllBits);
    HRESULT GetFlag(DISPID id, Trait trait, VARIANT_BOOL* on);
    HRESULT PutFlag(DISPID id, Trait trait, VARIANT_BOOL on);

    /// Runs `change(Appearance&)` as the member `id`, and announces it.
    template <class Change>
    HRESULT Restyle(DISPID id, Change change)
    {
        return Guarded(id, [&] {
            change(shape_.appearance);
            AnnounceProperty(id);
        });
    }

    // IHxGraphObj
    HRESULT get_ClassName(BSTR* name) override;
    HRESULT get_ID(LONG* id) override;
    HRESULT get_TemplateID(LONG* id) override;
    HRESULT get_Overlay(IHxGraphOverlay** overlay) override;
    HRESULT Link(HxGraphLink** link) override;
    HRESULT get_Style(hxGraphStyle mask, hxGraphStyle* style) override;
    HRESULT put_Style(hxGraphStyle mask, hxGraphStyle style) override;
    HRESULT get_BorderColor(LONG* color) override;
    HRESULT put_BorderColor(LONG color) override;
    HRESULT get_FillColor(LONG* color) override;
    HRESULT put_FillColor(LONG color) override;
    HRESULT get_BorderWidth(LONG* width) override;
    HRESULT put_BorderWidth(LONG width) override;
    HRESULT get_FillStyle(hxGraphFillStyle* style) override;
    HRESULT put_FillStyle(hxGraphFillStyle style) override;
    HRESULT get_BorderStyle(hxGraphBorderStyle* style) override;
    HRESULT put_BorderStyle(hxGraphBorderStyle style) override;
    HRESULT get_LineEnding(hxGraphLineEnd which, hxGraphLineEnding* ending) override;
    HRESULT put_LineEnding(hxGraphLineEnd which, hxGraphLineEnding ending) override;
    HRESULT get_HasBorder(VARIANT_BOOL* on) override;
    HRESULT put_HasBorder(VARIANT_BOOL on) override;
    HRESULT get_Selected(VARIANT_BOOL* selected) override;
    HRESULT put_Selected(VARIANT_BOOL selected) override;
    HRESULT get_Label(IHxGraphObjText** label) override;
    HRESULT GetLabelOffset(LONG* x, LONG* y) override;
    HRESULT SetLabelOffset(LONG x, LONG y) override;
    HRESULT ImportProperties(IHxGraphObj* source) override;
    HRESULT GetHandle(LONG handle, float* x, float* y) override;
    HRESULT SetHandle(LONG handle, float x, float y) override;
    HRESULT get_Angle(double* degrees) override;
    HRESULT put_Angle(double degrees) override;
    HRESULT GetPosition(float* x, float* y) override;
    HRESULT SetPosition(float x, float y) override;
    HRESULT FinishCreation() override;
    HRESULT Remove() override;

    // IHxGraphMarking
    HRESULT get_Marks(hxGraphMark mask, hxGraphMark* marks) override;
    HRESULT put_Marks(hxGraphMark mask, hxGraphMark marks) override;
    HRESULT SetView(IUnknown* view) override;
    HRESULT BelongsToView(IUnknown* view, VARIANT_BOOL* belongs) override;
    HRESULT get_ViewFlags(LONG* flags) override;
    HRESULT put_ViewFlags(LONG flags) override;

protected:
    /// Throws E_INVALIDARG unless both coordinates are finite.
    static ShapePoint Checked(ShapePoint point);

    /// Runs `change(GraphShape&)` as the member `id`, and announces the new geometry.
    template <class Change>
    HRESULT Reshape(DISPID id, Change change)
    {
        return Guarded(id, [&] {
            change(shape_);
            AnnounceGeometry();
        });
    }

    LONG ValueOf(Trait trait) const;

private:
    /// The overlay that reports this object's changes, or null.
    GraphOverlay* Reporter() const { return shape_.IsTemplate() ? nullptr : overlay_; }
    void AnnounceProperty(DISPID id);
    void AnnounceGeometry();

    GraphOverlay* overlay_;
    GraphShape shape_;
    HxGraphLink link_;
    const void* view_ = nullptr;
    bool finished_ = false;
};

/// An object of the class that fits the shape's kind.
ComPtr<GraphObject> MakeGraphObject(GraphOverlay& overlay, GraphShape shape);

/// A view of the owner's text, which keeps the owner alive.
ComPtr<IHxGraphObjText> MakeLabel(GraphObject& owner);

} // namespace hx::host
