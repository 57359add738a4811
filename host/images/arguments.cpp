/*
 * Turns VARIANT arguments into pixel formats and value ranges; a format may come as a code, an
 * image or a pixel type.
 */
#include "host/images/arguments.h"

#include "common/values/arrays.h"
#include "host/images/pixel_type.h"
#include "interfaces/host/image.h"

namespace hx::host {

PixelFormat FormatFrom(const VARIANT& type)
{
    IUnknown* const object = ObjectOf(type);
    if (!object)
        return PixelFormat::FromCode(As<hxPixelTypeCode>(type));
    // Images are tried first; any other object is handed to FormatOf as it is.
    if (const auto image = api::Image::TryQuery(object))
        return FormatOf(image.PixelType().Raw());
    return FormatOf(object);
}

PixelFormat FormatFrom(const VARIANT& type, const PixelFormat& whenMissing)
{
    return IsMissing(type) ? whenMissing : FormatFrom(type);
}

ValueRange RangeFrom(const VARIANT& pair)
{
    const HXU::ArrayArgument<double> numbers(pair, 2);
    return {numbers[0], numbers[1]};
}

} // namespace hx::host
