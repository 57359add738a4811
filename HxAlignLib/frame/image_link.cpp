/*
 * Climbs from an item's parent upward until a target is an image; the item itself is not tested.
 */
#include "HxAlignLib/frame/image_link.h"

namespace hx::align {

api::Image ImageAbove(api::ObjMgrItem item)
{
    while (item && (item = item.Parent())) {
        if (const auto image = api::Image::TryQuery(item.Target()))
            return image;
    }
    return nullptr;
}

} // namespace hx::align
