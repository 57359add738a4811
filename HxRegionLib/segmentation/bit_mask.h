#pragma once

// Bit masks as the rest of the library uses them.

#include "HxRegionLib/geometry/scan_list.h"
#include "common/module/module.h"
#include "interfaces/HxRegionLib/bit_mask.h"

namespace hx::region {

extern const HXU::ClassEntry kBitMaskClass;

/// A new bit mask for a caller, placed under `owner` in the host's tree.
api::BitMask CreateBitMask(IUnknown* owner, CHxScanList list);

/// The mask's pixels, valid until it changes. Null and foreign objects are E_INVALIDARG.
const CHxScanList& ScanListOf(IHxBitMask* mask);

} // namespace hx::region
