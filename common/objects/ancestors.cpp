/*
 * Climbs from an item's parent until a type matches or the tree ends; with parentOnly it stops
 * after the parent.
 */
#include "common/objects/ancestors.h"

namespace hx {

api::ObjMgrItem FindAncestorOfType(const api::ObjMgrItem& item, std::u16string_view typeName,
                                   bool parentOnly)
{
    api::ObjMgrItem ancestor = item ? item.Parent() : nullptr;
    while (ancestor && !ancestor.IsOfType(typeName))
        ancestor = parentOnly ? nullptr : ancestor.Parent();
    return ancestor;
}

} // namespace hx
