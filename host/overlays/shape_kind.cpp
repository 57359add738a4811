/*
 * Translates between the kinds of graphic objects and their class names, both ways through one
 * table.
 */
#include "host/overlays/shape_kind.h"

#include "interfaces/host/graph_types.types.h"
#include "platform/base/error.h"
#include "platform/text/encoding.h"
#include "platform/text/strings.h"

namespace hx::host {
namespace {

// In the order of ShapeKind, because both lookups take the position for the kind; a name out of
// place would pair it with the wrong class.
constexpr std::u16string_view kClassNames[kShapeKindCount] = {
    kGraphObjClass,       kGraphObjRectClass,   kGraphObjRRectClass, kGraphObjEllipseClass,
    kGraphObjCircleClass, kGraphObjPolyClass,   kGraphObjLineClass,  kGraphObjPointClass,
    kGraphObjTextClass,   kGraphObjBitmapClass,
};

} // namespace

std::u16string_view ClassNameOf(ShapeKind kind)
{
    return kClassNames[std::size_t(kind)];
}

ShapeKind KindOfClass(std::u16string_view className)
{
    for (std::size_t i = 0; i < kShapeKindCount; ++i) {
        if (EqualsNoCase(className, kClassNames[i]))
            return static_cast<ShapeKind>(i);
    }
    Throw(E_INVALIDARG, "\"" + ToUtf8(className) + "\" is not a class of graphic objects.");
}

} // namespace hx::host
