/*
 * Declares the class entries of the measurement objects, so that other code can refer to them
 * without including their implementations.
 */
#pragma once

#include "common/module/module.h"

namespace hx::region {

// A const at namespace scope is local to its source file unless declared extern, so each
// definition needs this declaration in view or its own extern.
extern const HXU::ClassEntry kMeasuresClass;
extern const HXU::ClassEntry kMeasureLMClass;
extern const HXU::ClassEntry kMeasureAnglesClass;
extern const HXU::ClassEntry kFractalDimensionClass;
extern const HXU::ClassEntry kHeterogeneityClass;
extern const HXU::ClassEntry kFourierDescriptorClass;
extern const HXU::ClassEntry kUserMeasureClass;
extern const HXU::ClassEntry kCallUserMeasureClass;
extern const HXU::ClassEntry kMeasRgnBasicClass;
extern const HXU::ClassEntry kMeasLnBasicClass;
extern const HXU::ClassEntry kMeasPtBasicClass;
extern const HXU::ClassEntry kMeasPtBestFitClass;
extern const HXU::ClassEntry kRefFeaturesClass;
extern const HXU::ClassEntry kMeasRefBasicClass;

} // namespace hx::region
