#pragma once

// Scan lists as packed bitmaps and as the rows of mask images.

#include "HxRegionLib/geometry/scan_list.h"
#include "platform/base/byte_order.h"

namespace hx::region {

/// One bit per pixel, top row first, the leftmost pixel in the highest bit of a byte. Rows are
/// padded with zeros to a multiple of four bytes.
struct PackedBitmap {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerRow = 0;
    Bytes bits;
};

/// The whole bounds of the list.
PackedBitmap GetBitmapBits(const CHxScanList& list);

/// One pixel from the middle of each cell of a grid of `step`, which is anchored at the origin so
/// that neighbouring areas fit together. A step below 1 or an area that is not inside the bounds is
/// E_INVALIDARG.
PackedBitmap GetDecimatedBitmapBits(const CHxScanList& list, CHxPoint step, const CHxRect& area);

/// The set bits of whole rows of `bytesPerRow`, with the very first bit at `origin`.
CHxScanList ScanListFromBitmapBits(ByteSpan bits, size_t bytesPerRow, CHxPoint origin,
                                   bool connect8);

/// What the pixels of a mask image hold. Binary and 8-bit masks have one byte per pixel, the others
/// two.
enum class MaskKind { Binary, Labels8Bit, Labels12Bit, Labels16Bit };

/// The pixel value of the feature numbered `index` from 0. Values start over at 1 when they run
/// out.
uint16_t MaskValue(MaskKind kind, int64_t index);

/// MaskValue for every feature of the list; none for a binary mask, which needs no labels.
std::vector<uint16_t> MaskValues(const CHxScanList& list, MaskKind kind);

/// Writes the runs of row `y` into `pixels`, which stands for the `columns`, and leaves the other
/// pixels as they are. `values` has an entry per feature, 0 to leave it out. A binary mask may do
/// without them and always gets 255.
void FillMaskRow(const CHxScanList& list, int32_t y, Run columns, MaskKind kind,
                 std::span<const uint16_t> values, void* pixels);

} // namespace hx::region
