/*
 * Walks up from an item's parent to the nearest ancestor of the given type, or checks the parent
 * alone; null if none matches.
 */
#include "HxRegionLib/frame/ancestors.h"

namespace hx::region {

api::ObjMgrItem FindAncestorOfType(const api::ObjMgrItem& item, std::u16string_view typeName,
                                   bool parentOnly)
{
    api::ObjMgrItem ancestor = item ? item.Parent() : nullptr;
    while (ancestor && !ancestor.IsOfType(typeName))
        ancestor = parentOnly ? nullptr : ancestor.Parent();
    return ancestor;
}

} // namespace hx::region
