#pragma once

#include "HxRegionLib/geometry/scan_list.h"

namespace hx::region {

/// The pixels of a bit mask. The stacks that it is a frame of share them, and not the bit mask
/// itself, so a bit mask can be a frame of its own stack without keeping itself alive.
class SharedMask {
public:
    SharedMask() = default;
    explicit SharedMask(CHxScanList list) : list_(std::move(list)) {}

    const CHxScanList& List() const { return list_; }

    CHxScanList& Edit()
    {
        ++revision_;
        return list_;
    }

    /// Differs after every Edit.
    uint64_t Revision() const { return revision_; }

private:
    CHxScanList list_;
    uint64_t revision_ = 0;
};

} // namespace hx::region
