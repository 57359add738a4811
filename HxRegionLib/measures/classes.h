#pragma once

#include "common/module/module.h"

namespace hx::region {

extern const HXU::ClassEntry kMeasuresClass;
extern const HXU::ClassEntry kUserMeasureClass;
extern const HXU::ClassEntry kCallUserMeasureClass;

} // namespace hx::region
