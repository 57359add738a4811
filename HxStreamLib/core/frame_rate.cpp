/*
 * Looks up the frame rate among an image's extended properties, with 0 also as the fallback for
 * the item's value.
 */
#include "HxStreamLib/core/frame_rate.h"

#include "common/host_access/extended_properties.h"
#include "interfaces/HxStreamLib/extended_properties.h"

namespace hx::stream {

double FrameRateOf(const api::Image& image)
{
    const api::ObjMgrItem item =
        HXU::GetExtendedPropertyItem(image.Raw(), DISPID_IMAGE_FRAMES_PER_SECOND);
    return item ? ValueOr(item.Value(), 0.0) : 0;
}

} // namespace hx::stream
