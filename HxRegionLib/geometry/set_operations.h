#pragma once

// Set operations on the pixels of scan lists. A list that is changed keeps its connectivity and
// loses its labels; one for which an operation fails stays as it was. Both operands may be the
// same list.

#include "HxRegionLib/geometry/scan_list.h"

namespace hx::region {

/// Adds the pixels of `other`. The bounds become those of both lists together.
void Combine(CHxScanList& list, const CHxScanList& other);

/// Removes the pixels of `other`. Returns whether the two lists reach into each other in some row,
/// which they can do without sharing a pixel.
bool MaskOff(CHxScanList& list, const CHxScanList& other);

/// Keeps the pixels that are in exactly one list. Returns whether any was in both.
bool XorWith(CHxScanList& list, const CHxScanList& other);

struct MergeOperand {
    const CHxScanList* list = nullptr;
    bool exclusive = false; ///< Merged by exclusive or, and not by union.
};

/// What merging the lists one after the other gives, in one pass over the rows however many they
/// are. The result has the connectivity of the first; a single list is copied as it is.
CHxScanList MergeScanLists(std::span<const MergeOperand> operands);

/// Keeps the pixels in `rect`. Returns whether pixels or rows were cut off.
bool ClipToRect(CHxScanList& list, const CHxRect& rect);

/// The same, and `rect` becomes the bounds, also where it is larger than the pixels.
bool ClipAndSetBounds(CHxScanList& list, const CHxRect& rect);

/// Whether all pixels of the list, or of one feature, are in `other`. False when either is empty
/// or when the bounds of the whole list are not within those of `other`.
bool IsInside(const CHxScanList& list, const CHxScanList& other, int32_t label = kAllFeatures);

/// Whether the list, or one feature, shares a pixel with `other`.
bool Overlaps(const CHxScanList& list, const CHxScanList& other, int32_t label = kAllFeatures);

/// For HitTestRect: any pixel will do, and only the top, middle and bottom rows are looked at.
inline constexpr int64_t kQuickHitTest = -1;

/// Whether at least `requiredPixels` pixels (and at least one) lie in `rect`.
bool HitTestRect(const CHxScanList& list, const CHxRect& rect, int64_t requiredPixels);

} // namespace hx::region
