#pragma once

// The holes of the frames of a stack, labelled as a stack of their own. Those labels that are
// closed in all three directions are its 3D holes.

#include "HxRegionLib/segmentation/label_workspace.h"
#include "common/progress/progress_meter.h"

namespace hx::region {

/// How the labels of a stack of holes relate to the stack that they were taken from.
struct HoleTables {
    /// Per hole label, from label 1: the label around it.
    std::vector<int32_t> parentLabels;
    /// Per parent label, from label 0: the hole labels in it.
    std::vector<std::vector<int32_t>> labelsInParent;
    /// Per hole label, from label 1: whether it is a 3D hole.
    std::vector<bool> closed;

    int32_t ClosedCount() const { return int32_t(std::ranges::count(closed, true)); }
    /// Per tag of a frame of holes, whether it is part of a 3D hole.
    FeatureFlags ClosedTags(const CLabel3DFrame& holes) const;
};

// Both throw hxheCancelled when the user cancels.

/// Makes `holes` the labelled holes of `parent`, frame for frame.
HoleTables ExtractHoles3D(const Label3DWorkspace& parent, Label3DWorkspace& holes,
                          HXU::CHxProgressMeter& meter);

/// Adds the 3D holes to the masks of `parent`, whose results fit them again afterwards.
void FillHoles3D(Label3DWorkspace& parent, const Label3DWorkspace& holes, const HoleTables& tables,
                 HXU::CHxProgressMeter& meter);

} // namespace hx::region
