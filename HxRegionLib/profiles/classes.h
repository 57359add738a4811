/*
 * Declares the class entries for line profiles, profile edges and colocalization that the object
 * map lists.
 */
#pragma once

#include "common/module/module.h"

namespace hx::region {

extern const HXU::ClassEntry kColocalizationClass;
extern const HXU::ClassEntry kColocalizationMeasureClass;
extern const HXU::ClassEntry kLineProfilesClass;
extern const HXU::ClassEntry kProfileEdgesClass;

} // namespace hx::region
