/*
 * Converts packed bitmaps to two-dimensional byte arrays, one row of the array per row of pixels,
 * and reads such arrays back into scan lists after checking their rank and element type.
 */
#include "HxRegionLib/segmentation/bitmap_array.h"

#include "common/values/arrays.h"
#include "interfaces/host/errors.h"

namespace hx::region {

Variant BitmapToArray(const PackedBitmap& bitmap)
{
    return HXU::MakeArray(bitmap.bits, {size_t(bitmap.height), size_t(bitmap.bytesPerRow)});
}

CHxScanList ScanListFromBitmapArray(const VARIANT& array, CHxPoint origin, bool connect8)
{
    const VARIANT& bits = HXU::StoredValueOf(array);
    const Shape shape = HXU::CHxSafeArray::GetDimensions(bits);
    Require(shape.Rank() == 2, hxheWrongDimensions);
    const VARTYPE type = HXU::StoredElementType(bits);
    Require(type == VT_UI1 || type == VT_I1, hxheWrongType, "The bits are not bytes.");
    // The second dimension is the number of bytes per row, not of pixels.
    return ScanListFromBitmapBits(HXU::CHxSafeArray::AccessData(bits).As<const uint8_t>(), shape[1],
                                  origin, connect8);
}

} // namespace hx::region
