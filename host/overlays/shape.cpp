/*
 * Works out where the numbered handles of an overlay shape lie, and moves them, from the few
 * points that the shape stores. A box stores two opposite corners and derives eight handles from
 * them; the other kinds have one handle for each stored point. Reading and setting a handle both
 * check its number first, so a bad one throws before any point is read or changed.
 */
#include "host/overlays/shape.h"

#include "interfaces/host/errors.h"
#include "platform/base/error.h"

#include <numeric>

namespace hx::host {
namespace {

/// Where a handle of a box lies along one axis.
enum class Place { Start, Middle, End };

struct BoxHandle {
    Place x;
    Place y;
};

// Handle n is entry n - 1, so the order here is what callers see: handle 4 is {End, Middle}, the
// middle of the side at the second corner's x.
constexpr BoxHandle kBoxHandles[] = {
    {Place::Start, Place::Start}, {Place::Middle, Place::Start}, {Place::End, Place::Start},
    {Place::End, Place::Middle},  {Place::End, Place::End},      {Place::Middle, Place::End},
    {Place::Start, Place::End},   {Place::Start, Place::Middle},
};

bool IsBox(ShapeKind kind)
{
    return kind == ShapeKind::Rectangle || kind == ShapeKind::RoundedRectangle ||
           kind == ShapeKind::Ellipse;
}

std::size_t InitialPointCount(ShapeKind kind)
{
    if (IsBox(kind) || kind == ShapeKind::Circle || kind == ShapeKind::Line)
        return 2;
    return kind == ShapeKind::Polygon ? 0 : 1;
}

std::size_t HandleIndex(const GraphShape& shape, LONG handle)
{
    const std::size_t count = IsBox(shape.kind) ? std::size(kBoxHandles) : shape.points.size();
    Require(handle >= 1 && std::size_t(handle) <= count, hxheIndexOutOfRange);
    return std::size_t(handle) - 1;
}

float CoordinateAt(Place place, float start, float end)
{
    return place == Place::Start ? start : place == Place::End ? end : std::midpoint(start, end);
}

void MoveSide(Place place, float& start, float& end, float coordinate)
{
    // A middle handle leaves its axis alone: setting handle 2 of a box changes points[0].y and
    // neither x.
    if (place != Place::Middle)
        (place == Place::Start ? start : end) = coordinate;
}

} // namespace

GraphShape::GraphShape(ShapeKind kind, LONG id, LONG templateId)
    : kind(kind), id(id), templateId(templateId), points(InitialPointCount(kind))
{
}

ShapePoint GraphShape::Handle(LONG handle) const
{
    const std::size_t index = HandleIndex(*this, handle);
    if (!IsBox(kind))
        return points[index];
    return {CoordinateAt(kBoxHandles[index].x, points[0].x, points[1].x),
            CoordinateAt(kBoxHandles[index].y, points[0].y, points[1].y)};
}

void GraphShape::SetHandle(LONG handle, ShapePoint position)
{
    const std::size_t index = HandleIndex(*this, handle);
    if (IsBox(kind)) {
        MoveSide(kBoxHandles[index].x, points[0].x, points[1].x, position.x);
        MoveSide(kBoxHandles[index].y, points[0].y, points[1].y, position.y);
    } else {
        points[index] = position;
    }
}

void GraphShape::MoveTo(ShapePoint position)
{
    // Taken as a copy before the loop, which overwrites the points that it comes from. A polygon
    // without points has no handle 1, so this throws.
    const ShapePoint first = Handle(1);
    for (ShapePoint& point : points)
        point = position + (point - first);
}

} // namespace hx::host
