#include "HxRegionLib/segmentation/labelling_progress.h"

namespace hx::region {

void BeginLabellingProgress(HXU::CHxProgressMeter& meter, LONG titleId,
                            const Label3DWorkspace& workspace)
{
    // What this option does is the host's business.
    constexpr auto kLongOperation = static_cast<hxProgressOptionFlags>(0x1);

    meter.BeginProgressWithStringId(titleId);
    if (!workspace.Has(kLeaveProgressOptions))
        meter.SetOptions(kLongOperation, kLongOperation);
}

} // namespace hx::region
