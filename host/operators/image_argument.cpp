/*
 * Resolves the VARIANT argument of an operator to an image or to a view of its pixels.
 */
#include "host/operators/image_argument.h"

#include "interfaces/host/errors.h"

namespace hx::host {

ComPtr<HostImage> ImageFor(const HXU::CHxHasObjectImpl& operatorObject, const VARIANT& argument)
{
    // An argument that is given settles the matter; the tree is searched only when it is missing.
    if (!IsMissing(argument))
        return HostImage::Of(ObjectOf(argument));
    ComPtr<HostImage> image = HostImage::Nearest(operatorObject.HostItem());
    Require(image, hxheImageRequired);
    return image;
}

api::ImageData ViewOf(const VARIANT& argument)
{
    // Views are tried first, so only other arguments are treated as images.
    if (api::ImageData view = api::ImageData::TryQuery(argument))
        return view;
    return api::Image(HostImage::Of(ObjectOf(argument)).Get()).CreateDataAccess();
}

} // namespace hx::host
