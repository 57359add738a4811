#pragma once

// The host's named operators, for its server's object map.

#include "common/module/module.h"

namespace hx::host {

extern const HXU::ClassEntry kHistogramClass;
extern const HXU::ClassEntry kDisplayClass;
extern const HXU::ClassEntry kFFTClass;
extern const HXU::ClassEntry kMorphoClass;
extern const HXU::ClassEntry kOperationsClass;
extern const HXU::ClassEntry kFilter3DClass;
extern const HXU::ClassEntry kEdgesClass;
extern const HXU::ClassEntry kEnhanceClass;

} // namespace hx::host
