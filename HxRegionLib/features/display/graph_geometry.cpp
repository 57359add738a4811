/*
 * Translates between the geometry of features and the handles, angles and vertices of the host's
 * graphic objects. GraphObjClassFor picks the class to create, WriteGeometry fills an object from
 * a feature, and ReadGeometry finds a reader by class and family to do the reverse. Each write
 * function and its reader must agree on what the handles mean, or a shape would shift when it is
 * read back. Bitmaps are written but have no reader.
 */
#include "HxRegionLib/features/display/graph_geometry.h"

#include "HxRegionLib/features/model/feature_queries.h"
#include "HxRegionLib/features/model/feature_shaping.h"
#include "HxRegionLib/geometry/rotation.h"
#include "HxRegionLib/geometry/segment.h"
#include "HxRegionLib/segmentation/bit_mask.h"
#include "common/values/arrays.h"
#include "interfaces/host/graph_shapes.h"
#include "platform/graphics/color.h"

namespace hx::region {
namespace {

void SetHandle(const api::GraphObj& object, hxGraphHandle handle, CHxPointF position)
{
    object.SetHandle(handle, position.x, position.y);
}

// The angle and the permission to turn are separate: a rotatable shape may stand at 0 degrees, and
// IsFree looks at both when it is read back.
void SetTurn(const api::GraphObj& object, double degrees, bool rotatable)
{
    object.SetAngle(degrees);
    object.SetStyle(hxgsRotatable, rotatable ? hxgsRotatable : hxgsNone);
}

// The handles are the corners of the unturned box, and the angle is given apart from them. A box
// with a corner radius needs an object of the rounded class.
void WriteBox(const api::GraphObj& object, const Box& box, hxFeaturesType type)
{
    SetHandle(object, hxghTopLeft, {box.rect.left, box.rect.top});
    SetHandle(object, hxghBottomRight, {box.rect.right, box.rect.bottom});
    SetTurn(object, box.degrees, HasAny(type, hxftRotatableAny));
    object.As<api::GraphObjRect>().SetSquare(HasAny(type, hxftSquareAny));
    if (box.corner)
        object.As<api::GraphObjRRect>().SetRoundness(box.corner->x, box.corner->y);
}

CHxPointF FromCentre(const Ellipse& ellipse, double dx, double dy)
{
    return ToFloat(CHxPointD{ellipse.centre.x + dx, ellipse.centre.y + dy});
}

// The handles are the corners of the enclosing unturned box. Centre (50, 40), width 20 and height
// 10 give (40, 35) and (60, 45).
void WriteEllipse(const api::GraphObj& object, const Ellipse& ellipse, hxFeaturesType type)
{
    SetHandle(object, hxghTopLeft, FromCentre(ellipse, -ellipse.width / 2, -ellipse.height / 2));
    SetHandle(object, hxghBottomRight, FromCentre(ellipse, ellipse.width / 2, ellipse.height / 2));
    SetTurn(object, ellipse.degrees, HasAny(type, hxftRotatableAny));
}

// The two handles are either centre and rim or the two ends of a diameter. For centre (50, 40) and
// width 20 at 0 degrees, that is (50, 40) and (60, 40), or (40, 40) and (60, 40).
void WriteCircle(const api::GraphObj& object, const Ellipse& circle)
{
    const CHxPointF centre = FromCentre(circle, 0, 0);
    CHxPointF first = centre;
    CHxPointF second = FromCentre(circle, circle.width / 2, 0);
    if (object.As<api::GraphObjCircle>().ByDiameter()) {
        // The turn goes into the positions of the handles, which is why the object's own angle is
        // set to 0 below.
        const Rotation turn = Rotation::Degrees(circle.degrees);
        first = RotatePointAboutCentre(FromCentre(circle, -circle.width / 2, 0), centre, turn);
        second = RotatePointAboutCentre(second, centre, turn);
    }
    SetHandle(object, hxghFirst, first);
    SetHandle(object, hxghSecond, second);
    SetTurn(object, 0, false);
}

// The direction of a line lies in its two ends, so the object needs no rotation of its own.
void WriteLine(const api::GraphObj& object, PointSpan ends)
{
    Require(ends.size() == 2, E_UNEXPECTED);
    SetHandle(object, hxghFirst, ends[0]);
    SetHandle(object, hxghSecond, ends[1]);
    object.SetStyle(hxgsRotatable, hxgsNone);
}

void WritePolygon(const api::GraphObjPoly& polygon, PointSpan points, Closure closure)
{
    polygon.SetSmooth(false);
    polygon.SetClosed(closure == Closure::Closed);
    // The points are copied as raw floats into an array of n rows and 2 columns, so CHxPointF must
    // stay two adjacent floats, x then y.
    polygon.SetVertices(HXU::CreateArray(VT_R4, {points.size(), 2}, points.data()));
}

// A COLORREF has red in its lowest byte and ARGB has blue there, so the channels are swapped:
// 0x000080FF becomes 0xFFFF8000.
LONG OpaqueArgb(COLORREF color)
{
    constexpr ULONG kOpaque = 0xFF000000;
    return LONG(kOpaque | GetRValue(color) << 16 | GetGValue(color) << 8 | GetBValue(color));
}

// The palette has two entries, for clear and set pixels: the first is transparent and the second
// takes the object's border colour. The edit styles are cleared, and only a selection frame is
// left.
void WriteBitmap(const api::GraphObj& object, const CHxScanList& pixels)
{
    constexpr LONG kTransparent = 0;
    const auto bitmap = object.As<api::GraphObjBitmap>();
    bitmap.SetMask(CreateBitMask(nullptr, pixels));
    object.SetStyle(hxgsEditMask | hxgsSelectionMask, hxgsSelectionFrame);
    bitmap.SetPalette(HXU::MakeArray({kTransparent, OpaqueArgb(object.BorderColor())}));
}

CHxPointF HandleOf(const api::GraphObj& object, hxGraphHandle handle)
{
    CHxPointF position;
    object.GetHandle(handle, position.x, position.y);
    return position;
}

/// A handle may have been dragged past the opposite one.
CHxRectF BoxOf(const api::GraphObj& object)
{
    // Starts as an empty rectangle and grows to the other handle, which puts the sides in order.
    // Handles at (30, 10) and (10, 20) give left 10, top 10, right 30, bottom 20.
    CHxRectF rect = CHxRectF::AtPoint(HandleOf(object, hxghTopLeft));
    rect.Include(HandleOf(object, hxghBottomRight));
    return rect;
}

// Either sign is enough, so a box at 0 degrees that may still be turned does not become a plain
// rectangle.
bool IsFree(const api::GraphObj& object)
{
    return object.Angle() != 0 || object.Style(hxgsRotatable) != hxgsNone;
}

// Serves both rectangle classes. A rounded object is also asked for GraphObjRect, which tells
// whether it is square; that flag is independent of the one for a free box.
void ReadBox(CHxFeaturesData& data, int32_t index, const api::GraphObj& object)
{
    Box box{BoxOf(object), object.Angle()};
    if (const auto rounded = object.TryAs<api::GraphObjRRect>()) {
        box.corner.emplace();
        rounded.GetRoundness(box.corner->x, box.corner->y);
    }
    hxFeatureStatusFlags flags = IsFree(object) ? hxfsfFreeBox : hxfsfNoFlags;
    SetFlags(flags, hxfsfSquare, object.As<api::GraphObjRect>().Square());
    SetShapeFeature(data, index, box, {kShapeFlags, flags});
}

// Reverses WriteEllipse: corners (40, 35) and (60, 45) give centre (50, 40), width 20 and height
// 10.
void ReadEllipse(CHxFeaturesData& data, int32_t index, const api::GraphObj& object)
{
    const CHxRectF box = BoxOf(object);
    const Ellipse ellipse{{(box.left + box.right) * 0.5f, (box.top + box.bottom) * 0.5f},
                          box.right - box.left,
                          box.bottom - box.top,
                          object.Angle()};
    SetEllipseFeature(data, index, ellipse,
                      {kShapeFlags, IsFree(object) ? hxfsfFreeEllipse : hxfsfNoFlags});
}

// In diameter mode the first handle is a rim point, so the centre is the midpoint: (40, 40) and
// (60, 40) give (50, 40) and a diameter of 20. The angle runs from the centre to the second
// handle, the one that WriteCircle places at the feature's own angle.
void ReadCircle(CHxFeaturesData& data, int32_t index, const api::GraphObj& object)
{
    CHxPointF centre = HandleOf(object, hxghFirst);
    const CHxPointF rim = HandleOf(object, hxghSecond);
    if (object.As<api::GraphObjCircle>().ByDiameter())
        centre = {(centre.x + rim.x) * 0.5f, (centre.y + rim.y) * 0.5f};
    const double diameter = 2 * PointDistance(centre, rim);
    const Ellipse circle{
        {centre.x, centre.y}, diameter, diameter, SegmentAngleDegrees(centre, rim)};
    SetEllipseFeature(data, index, circle, {kShapeFlags, hxfsfCircle});
}

// Clears the polyline flag, whereas ReadPolygon sets it for lines, so a line and a polyline of two
// vertices are stored differently.
void ReadLine(CHxFeaturesData& data, int32_t index, const api::GraphObj& object)
{
    const CHxPointF ends[] = {HandleOf(object, hxghFirst), HandleOf(object, hxghSecond)};
    AddFeature(data, index, ends, {hxfsfPolyline, hxfsfNoFlags});
}

void ReadPolygon(CHxFeaturesData& data, int32_t index, const api::GraphObj& object)
{
    AddFeature(data, index, HXU::ToVector<CHxPointF>(object.As<api::GraphObjPoly>().Vertices()),
               {hxfsfPolyline, data.IsRegions() ? hxfsfNoFlags : hxfsfPolyline});
}

void ReadPoint(CHxFeaturesData& data, int32_t index, const api::GraphObj& object)
{
    CHxPointF position;
    object.GetPosition(position.x, position.y);
    AddFeature(data, index, {&position, 1});
}

/// A class of graphic objects that the user can draw a feature with.
struct Reader {
    // Compared exactly with the object's class name, so a class that is not in the table cannot be
    // read.
    std::u16string_view className;
    // Must equal the family of the collection. Polygons are listed twice because they can be
    // regions or lines.
    hxFeaturesType family;
    void (*read)(CHxFeaturesData&, int32_t, const api::GraphObj&);
};

constexpr Reader kReaders[] = {
    {kGraphObjRectClass, hxftEmptyRegions, ReadBox},
    {kGraphObjRRectClass, hxftEmptyRegions, ReadBox},
    {kGraphObjEllipseClass, hxftEmptyRegions, ReadEllipse},
    {kGraphObjCircleClass, hxftEmptyRegions, ReadCircle},
    {kGraphObjPolyClass, hxftEmptyRegions, ReadPolygon},
    {kGraphObjPolyClass, hxftEmptyLines, ReadPolygon},
    {kGraphObjLineClass, hxftEmptyLines, ReadLine},
    {kGraphObjPointClass, hxftEmptyPoints, ReadPoint},
};

// A circle is an ellipse with the square flag, so that flag counts only after the ellipse test.
// The polygon is the fallback, also for scan lists when bitmaps are not allowed.
std::u16string_view RegionClass(hxFeaturesType type, bool allowBitmap)
{
    if (HasAny(type, hxftRectangleAny))
        return kGraphObjRectClass;
    if (HasAny(type, hxftRoundedBoxAny))
        return kGraphObjRRectClass;
    if (HasAny(type, hxftEllipseAny))
        return HasAny(type, hxftSquareAny) ? kGraphObjCircleClass : kGraphObjEllipseClass;
    return allowBitmap && HasAny(type, hxftScanListAny) ? kGraphObjBitmapClass : kGraphObjPolyClass;
}

} // namespace

// A type of neither the region nor the line family gets the point class.
std::u16string_view GraphObjClassForFeatureType(hxFeaturesType type, bool allowBitmap)
{
    if (HasAny(type, hxftEmptyRegions))
        return RegionClass(type, allowBitmap);
    if (HasAny(type, hxftEmptyLines))
        return type == hxftLine ? kGraphObjLineClass : kGraphObjPolyClass;
    return kGraphObjPointClass;
}

std::u16string_view GraphObjClassFor(const CHxFeaturesData& data, int32_t index)
{
    return GraphObjClassForFeatureType(FeatureType(data, index),
                                       data.HasOption(hxofDisplayRegionHoles));
}

// Points are dealt with first, from the record alone. Among the rest the order matters: a polygon
// object takes the outline of any shape, and circles must be caught before the general ellipse
// branch, which would accept them too. What remains is drawn as pixels.
void WriteGeometry(const CHxFeaturesData& data, int32_t index, const api::GraphObj& object)
{
    const hxFeaturesType type = FeatureType(data, index);
    if (data.IsPoints())
        return object.SetPosition(data.Record(index).point.x, data.Record(index).point.y);

    // The object may date from before a change of options, so its class decides where two would do.
    const CSubFeature& feature = data.SubFeature(index);
    if (const auto polygon = object.TryAs<api::GraphObjPoly>())
        WritePolygon(polygon, feature.GetPoints(), data.GetClosure());
    else if (feature.AsBox())
        WriteBox(object, *feature.AsBox(), type);
    else if (type == hxftCircle)
        WriteCircle(object, *feature.AsEllipse());
    else if (feature.AsEllipse())
        WriteEllipse(object, *feature.AsEllipse(), type);
    else if (type == hxftLine)
        WriteLine(object, feature.GetPoints());
    else
        WriteBitmap(object, feature.GetScanList(data.Connect8()));
}

bool ReadGeometry(CHxFeaturesData& data, int32_t index, const api::GraphObj& object)
{
    const std::u16string className = object.ClassName();
    const auto reader = std::ranges::find_if(kReaders, [&](const Reader& candidate) {
        return candidate.className == className && candidate.family == data.FamilyType();
    });
    if (reader == std::end(kReaders))
        return false;
    // An open polygon cannot become a region, nor a closed one a line. The test comes before the
    // reader runs, so a refusal leaves the data untouched.
    const auto polygon = object.TryAs<api::GraphObjPoly>();
    if (polygon && polygon.Closed() != data.IsRegions())
        return false;
    reader->read(data, index, object);
    return true;
}

} // namespace hx::region
