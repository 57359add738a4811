#pragma once

#include "HxRegionLib/geometry/scan_list.h"

namespace hx::region {

/// The parts of the background that features enclose. A feature that lies in a hole is no part of
/// that hole.
struct Holes {
    /// One feature per hole. Its connectivity is the opposite of the enclosing list's: background
    /// leaks through a corner exactly where the features are not joined across it.
    CHxScanList list;

    /// Per hole, the label of the feature around it.
    std::vector<int32_t> owners;

    int32_t Count() const { return static_cast<int32_t>(owners.size()); }
};

/// CHxScanList::ExtractHoles keeps this result; prefer that.
Holes FindHoles(const CHxScanList& list);

/// Fills every hole but those flagged in `leaveOpen`. A feature in a filled hole becomes part of
/// the one around it. Returns whether the list has any holes.
bool FillHoles(CHxScanList& list, const FeatureFlags& leaveOpen = {});

/// Appends what row `y` has of the outside of the list: the pixels in no feature and no hole, from
/// one column left of the bounds to one column right of them.
void OutsideRuns(const CHxScanList& list, int32_t y, std::vector<Run>& out);

} // namespace hx::region
