/*
 * Declares the class entries extern, so that all users share one definition of each.
 */
#pragma once

#include "common/module/module.h"

namespace hx::region {

extern const HXU::ClassEntry kRegionsClass;
extern const HXU::ClassEntry kLinesClass;
extern const HXU::ClassEntry kPointsClass;
extern const HXU::ClassEntry kFeaturesListClass;

} // namespace hx::region
