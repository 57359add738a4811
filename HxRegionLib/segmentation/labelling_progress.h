#pragma once

#include "HxRegionLib/segmentation/label_workspace.h"
#include "common/progress/progress_meter.h"

namespace hx::region {

/// Opens the level of a long operation on a stack. Its title is in the string table.
void BeginLabellingProgress(HXU::CHxProgressMeter& meter, LONG titleId,
                            const Label3DWorkspace& workspace);

} // namespace hx::region
