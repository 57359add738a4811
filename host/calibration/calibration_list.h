#pragma once

#include "interfaces/host/calibration.h"

namespace hx::host {

/// An empty list for the calibrations that answer the interface `kind`.
ComPtr<IHxCalibrations> MakeCalibrationList(REFIID kind);

} // namespace hx::host
