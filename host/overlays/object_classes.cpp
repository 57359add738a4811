// What each class of graphic objects adds to GraphObject.

#include "common/values/arrays.h"
#include "host/overlays/graph_object.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/graph_shapes.h"

#include <algorithm>

namespace hx::host {
namespace {

/// A graphic object with one more dual interface, whose members its IDispatch exposes as well.
template <class Interface>
class ObjectWith : public Implements<GraphObject, Interface> {
public:
    using Implements<GraphObject, Interface>::Implements;

    HRESULT InterfaceSupportsErrorInfo(REFIID iid) override
    {
        return iid == Interface::kIid ? S_OK : GraphObject::InterfaceSupportsErrorInfo(iid);
    }

    // A dual interface brings its own IDispatch next to GraphObject's, so the overrides from here
    // to Invoke serve both. Type information remains that of GraphObject alone.
    HRESULT GetTypeInfoCount(UINT* count) override { return GraphObject::GetTypeInfoCount(count); }

    HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** typeInfo) override
    {
        return GraphObject::GetTypeInfo(index, locale, typeInfo);
    }

    // Looks in the added interface first, so its member wins where both have the name. On failure
    // GraphObject resolves the whole list again and overwrites ids.
    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                          DISPID* ids) override
    {
        if (SUCCEEDED(hx::GetIDsOfNames(Interface::kDispatchTable, names, count, ids)))
            return S_OK;
        return GraphObject::GetIDsOfNames(iid, names, count, locale, ids);
    }

    // Only an unknown member is passed on to GraphObject. Any other failure, such as an argument
    // of the wrong type, belongs to a member that was found and is returned at once. An identifier
    // present in both tables reaches the added interface, so the two must not share one by
    // accident.
    HRESULT Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* arguments,
                   VARIANT* result, EXCEPINFO* exception, UINT* badArgument) override
    {
        const HRESULT code = hx::Invoke(Interface::kDispatchTable, static_cast<Interface*>(this),
                                        id, flags, arguments, result, exception, badArgument);
        if (code != DISP_E_MEMBERNOTFOUND)
            return code;
        return GraphObject::Invoke(id, iid, locale, flags, arguments, result, exception,
                                   badArgument);
    }
};

// Shared by plain and rounded rectangles, whose interfaces both have the Square property. Both
// report failures under the identifier from IHxGraphObjRect.
template <class Interface>
class BoxObject : public ObjectWith<Interface> {
public:
    using ObjectWith<Interface>::ObjectWith;

    HRESULT get_Square(VARIANT_BOOL* on) override
    {
        return this->GetFlag(IHxGraphObjRect::kIdSquare, Trait::EqualSides, on);
    }

    HRESULT put_Square(VARIANT_BOOL on) override
    {
        return this->PutFlag(IHxGraphObjRect::kIdSquare, Trait::EqualSides, on);
    }
};

class RoundedBoxObject final : public BoxObject<IHxGraphObjRRect> {
public:
    using BoxObject::BoxObject;

    HRESULT GetRoundness(float* x, float* y) override
    {
        return Guarded(kIdGetRoundness, [&] {
            Out(x) = Model().roundness.x;
            Out(y) = Model().roundness.y;
        });
    }

    HRESULT SetRoundness(float x, float y) override
    {
        // The shape's geometry changes through Reshape, its appearance through Restyle. Checked
        // sees the pair before it is stored.
        return Reshape(kIdSetRoundness, [&](GraphShape& shape) {
            shape.roundness = Checked({x, y});
        });
    }
};

// Circular is the same trait as Square on a box, so one template setting means equal sides for
// either kind.
class EllipseObject final : public ObjectWith<IHxGraphObjEllipse> {
public:
    using ObjectWith::ObjectWith;

    HRESULT get_Circular(VARIANT_BOOL* on) override
    {
        return GetFlag(kIdCircular, Trait::EqualSides, on);
    }

    HRESULT put_Circular(VARIANT_BOOL on) override
    {
        return PutFlag(kIdCircular, Trait::EqualSides, on);
    }
};

class CircleObject final : public ObjectWith<IHxGraphObjCircle> {
public:
    using ObjectWith::ObjectWith;

    HRESULT get_ByDiameter(VARIANT_BOOL* on) override
    {
        return GetFlag(kIdByDiameter, Trait::ByDiameter, on);
    }

    HRESULT put_ByDiameter(VARIANT_BOOL on) override
    {
        return PutFlag(kIdByDiameter, Trait::ByDiameter, on);
    }
};

// The only kind whose number of points may vary; ReadPoints keeps to the same rule when it loads a
// shape.
class PolygonObject final : public ObjectWith<IHxGraphObjPoly> {
public:
    using ObjectWith::ObjectWith;

    HRESULT get_Closed(VARIANT_BOOL* on) override { return GetFlag(kIdClosed, Trait::Closed, on); }
    HRESULT put_Closed(VARIANT_BOOL on) override { return PutFlag(kIdClosed, Trait::Closed, on); }
    HRESULT get_Smooth(VARIANT_BOOL* on) override { return GetFlag(kIdSmooth, Trait::Smooth, on); }
    HRESULT put_Smooth(VARIANT_BOOL on) override { return PutFlag(kIdSmooth, Trait::Smooth, on); }

    HRESULT get_Vertices(VARIANT* vertices) override
    {
        return Guarded(kIdVertices, [&] {
            // Relies on a ShapePoint being two adjacent floats: three vertices make a 3 by 2 array
            // filled from six floats.
            const std::vector<ShapePoint>& points = Model().points;
            Out(vertices) = HXU::CreateArray(VT_R4, {points.size(), 2}, points.data());
        });
    }

    HRESULT put_Vertices(VARIANT vertices) override
    {
        return Reshape(kIdVertices, [&](GraphShape& shape) {
            const HXU::ArrayArgument<ShapePoint> points(vertices);
            // All vertices are checked before the first is stored, so a bad one leaves the old
            // outline in place.
            std::ranges::for_each(points, Checked);
            shape.points.assign(points.begin(), points.end());
        });
    }
};

class PointObject final : public ObjectWith<IHxGraphObjPoint> {
public:
    using ObjectWith::ObjectWith;

    HRESULT get_Shape(hxGraphPointShape* shape) override
    {
        return GetTrait(kIdShape, Trait::PointShape, shape);
    }

    HRESULT put_Shape(hxGraphPointShape shape) override
    {
        return PutTrait(kIdShape, Trait::PointShape, shape);
    }

    HRESULT get_ScalePercent(LONG* percent) override
    {
        return GetTrait(kIdScalePercent, Trait::PointScale, percent);
    }

    HRESULT put_ScalePercent(LONG percent) override
    {
        return PutTrait(kIdScalePercent, Trait::PointScale, percent);
    }
};

// A picture with one of two colors for each bit. The bits are part of the shape, while the colors
// are traits of the appearance and can therefore come from a template.
class BitmapObject final : public ObjectWith<IHxGraphObjBitmap> {
public:
    using ObjectWith::ObjectWith;

    HRESULT SetMask(IDispatch* mask) override
    {
        return Reshape(kIdSetMask, [&](GraphShape& shape) {
            Require(mask, E_POINTER);
            const Variant boundsRecord = GetProperty(mask, u"BoundsRect");
            const auto bounds = HXU::ToRecord<HXU::tCHxRect<LONG>>(boundsRecord);
            // An empty mask clears the bitmap without being asked for its bits; the object still
            // moves to the corner of the mask's bounds.
            shape.bitmap = bounds.IsEmpty() ? ShapeBitmap{} : CopyBits(*mask, bounds);
            shape.MoveTo({float(bounds.left), float(bounds.top)});
        });
    }

    HRESULT get_Bits(VARIANT* bits) override
    {
        return Guarded(kIdBits, [&] {
            const ShapeBitmap& bitmap = Model().bitmap;
            // One array row for each pixel row, as wide as the bytes that a row takes, not as its
            // pixels.
            const hx::Shape rows{std::size_t(bitmap.height), ShapeBitmap::RowBytes(bitmap.width)};
            Out(bits) = HXU::CreateArray(VT_UI1, rows, bitmap.bits.data());
        });
    }

    HRESULT GetSize(LONG* width, LONG* height) override
    {
        return Guarded(kIdGetSize, [&] {
            Out(width) = Model().bitmap.width;
            Out(height) = Model().bitmap.height;
        });
    }

    HRESULT get_Palette(VARIANT* colors) override
    {
        return Guarded(kIdPalette, [&] {
            // Entry 0 is the color of clear bits and entry 1 that of set bits, the order
            // put_Palette expects.
            Out(colors) =
                HXU::MakeArray({ValueOf(Trait::ClearBitColor), ValueOf(Trait::SetBitColor)});
        });
    }

    HRESULT put_Palette(VARIANT colors) override
    {
        return Restyle(kIdPalette, [&](Appearance& appearance) {
            // Both colors are set within one Restyle, so the palette changes as a whole.
            const HXU::ArrayArgument<LONG> entries(colors, 2);
            appearance.Set(Trait::ClearBitColor, entries[0]);
            appearance.Set(Trait::SetBitColor, entries[1]);
        });
    }

private:
    // Expects bounds that are not empty, which SetMask has made sure of.
    static ShapeBitmap CopyBits(IDispatch& mask, const HXU::tCHxRect<LONG>& bounds)
    {
        // Two valid edges can lie too far apart: from -2000000000 to 2000000000 the width is
        // 4000000000, more than a LONG holds. The check must come before the casts below.
        Require(std::in_range<LONG>(bounds.Width()) && std::in_range<LONG>(bounds.Height()),
                E_INVALIDARG);
        const std::size_t size = ShapeBitmap::RowBytes(bounds.Width()) * bounds.Height();
        const Variant array = GetProperty(&mask, u"BitmapBits");
        const HXU::ArrayArgument<BYTE> bits(array, size);
        // Copies the bytes, as the array they come from is released on return.
        return {LONG(bounds.Width()), LONG(bounds.Height()),
                Bytes(bits.begin(), bits.begin() + size)};
    }
};

/// The text of a graphic object, which is a text object's content and any other's label.
class TextMembers : public IHxGraphObjText {
public:
    // Reads from FullAppearance, not from the model, because a template's own appearance may lack
    // a text. The value is used without a test, so FullAppearance has to supply one; the same goes
    // for the font.
    HRESULT get_Text(BSTR* text) override
    {
        return Owner().Guarded(kIdText,
                               [&] { Out(text) = AllocBstr(*Owner().FullAppearance().text); });
    }

    HRESULT put_Text(BSTR text) override
    {
        return Owner().Restyle(kIdText,
                               [&](Appearance& appearance) { appearance.text = View(text); });
    }

    HRESULT get_TextColor(LONG* color) override
    {
        return Owner().GetTrait(kIdTextColor, Trait::TextColor, color);
    }

    HRESULT put_TextColor(LONG color) override
    {
        return Owner().PutTrait(kIdTextColor, Trait::TextColor, color);
    }

    HRESULT get_Font(IFontDisp** font) override
    {
        // Only a description is stored, and the font object is made from it at each call.
        return Owner().Guarded(kIdFont,
                               [&] { MakeFont(*Owner().FullAppearance().font).CopyTo(font); });
    }

    HRESULT put_Font(IFontDisp* font) override
    {
        return Owner().Restyle(
            kIdFont, [&](Appearance& appearance) { appearance.font = DescribeFont(font); });
    }

    HRESULT get_AutoSize(VARIANT_BOOL* on) override
    {
        return Owner().GetFlag(kIdAutoSize, Trait::AutoSize, on);
    }

    HRESULT put_AutoSize(VARIANT_BOOL on) override
    {
        return Owner().PutFlag(kIdAutoSize, Trait::AutoSize, on);
    }

private:
    // Lets the same members work on the object itself in TextObject and on another object in
    // Label.
    virtual GraphObject& Owner() = 0;
};

// The members are part of the object, so its IDispatch finds them by name as well.
class TextObject final : public ObjectWith<TextMembers> {
public:
    using ObjectWith::ObjectWith;

private:
    GraphObject& Owner() override { return *this; }
};

// A separate COM object that gives the text members to an owner which does not have them itself.
// It holds no text of its own: each call reads or changes the owner's appearance.
class Label final : public Service<TextMembers, IHxGraphLabelOptions> {
public:
    explicit Label(GraphObject& owner) : owner_(&owner) {}

    HRESULT get_Options(hxGraphLabelOption mask, hxGraphLabelOption* options) override
    {
        return owner_->GetTrait(kNoMember, Trait::LabelOptions, options, mask);
    }

    HRESULT put_Options(hxGraphLabelOption mask, hxGraphLabelOption options) override
    {
        return owner_->PutTrait(kNoMember, Trait::LabelOptions, options, mask);
    }

private:
    GraphObject& Owner() override { return *owner_; }

    // Keeps the owner alive as long as a client holds the label. An owner that stored its label
    // would make a cycle, so MakeLabel creates a new one at each call.
    ComPtr<GraphObject> owner_;
};

} // namespace

ComPtr<GraphObject> MakeGraphObject(GraphOverlay& overlay, GraphShape shape)
{
    // Each kind gets the class with its extra interface; general templates and lines have nothing
    // to add and stay plain GraphObjects. Without a default label, the compiler can warn when a
    // new kind is not handled. The kind is read before the shape is moved.
    switch (shape.kind) {
    case ShapeKind::Rectangle:
        return Make<BoxObject<IHxGraphObjRect>>(overlay, std::move(shape));
    case ShapeKind::RoundedRectangle:
        return Make<RoundedBoxObject>(overlay, std::move(shape));
    case ShapeKind::Ellipse:
        return Make<EllipseObject>(overlay, std::move(shape));
    case ShapeKind::Circle:
        return Make<CircleObject>(overlay, std::move(shape));
    case ShapeKind::Polygon:
        return Make<PolygonObject>(overlay, std::move(shape));
    case ShapeKind::Point:
        return Make<PointObject>(overlay, std::move(shape));
    case ShapeKind::Text:
        return Make<TextObject>(overlay, std::move(shape));
    case ShapeKind::Bitmap:
        return Make<BitmapObject>(overlay, std::move(shape));
    case ShapeKind::General:
    case ShapeKind::Line:
        break;
    }
    return Make<GraphObject>(overlay, std::move(shape));
}

ComPtr<IHxGraphObjText> MakeLabel(GraphObject& owner)
{
    return Make<Label>(owner);
}

} // namespace hx::host
