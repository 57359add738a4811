/*
 * Places graphic objects on an overlay and reads their positions back. Drawing and reading share
 * one table of defining handles per shape, so positions come back in the order in which they were
 * given. Polygons bypass the table and pass their vertices as one array.
 */
#include "tests/support/overlays.h"

#include "common/values/arrays.h"
#include "platform/automation/enum_variant.h"

namespace hx::test {
namespace {

// Shapes not named here are defined by their first handle alone.
std::vector<LONG> DefiningHandles(const api::GraphObj& object)
{
    if (object.TryAs<api::GraphObjRect>() || object.TryAs<api::GraphObjEllipse>())
        return {hxghTopLeft, hxghBottomRight};
    if (object.TryAs<api::GraphObjCircle>() || object.ClassName() == kGraphObjLineClass)
        return {hxghFirst, hxghSecond};
    return {hxghFirst};
}

} // namespace

api::GraphObj Draw(const api::GraphOverlay& overlay, std::u16string_view className,
                   const Positions& positions, LONG templateId)
{
    const api::GraphObj object = overlay.CreateObject(className, templateId);
    if (const auto polygon = object.TryAs<api::GraphObjPoly>()) {
        polygon.SetVertices(HXU::MakeArray(positions));
    } else {
        const std::vector<LONG> handles = DefiningHandles(object);
        // The bounds check of `at` makes surplus positions throw: a third one for a rectangle
        // fails at i = 2. With fewer positions, the remaining handles are not set.
        for (std::size_t i = 0; i < positions.size(); ++i)
            object.SetHandle(handles.at(i), positions[i].x, positions[i].y);
    }
    // Creation ends only once the positions are set.
    object.FinishCreation();
    return object;
}

Positions PositionsOf(const api::GraphObj& object)
{
    if (const auto polygon = object.TryAs<api::GraphObjPoly>())
        return HXU::ToVector<Positions::value_type>(polygon.Vertices());
    Positions positions;
    for (const LONG handle : DefiningHandles(object)) {
        auto& position = positions.emplace_back();
        object.GetHandle(handle, position.x, position.y);
    }
    return positions;
}

std::vector<api::GraphObj> ObjectsOf(const api::Unknown& collection)
{
    std::vector<api::GraphObj> objects;
    for (const Variant& item : Enumerate(collection.Raw()))
        objects.push_back(api::GraphObj::TryQuery(item));
    return objects;
}

} // namespace hx::test
