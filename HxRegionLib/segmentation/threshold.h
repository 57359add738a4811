/*
 * Declares the constant class entry of the threshold class, defined elsewhere.
 */
#pragma once

#include "common/module/module.h"

namespace hx::region {

extern const HXU::ClassEntry kThresholdClass;

} // namespace hx::region
