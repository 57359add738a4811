#pragma once

#include "common/module/module.h"

namespace hx::host {

extern const HXU::ClassEntry kApplicationClass;

} // namespace hx::host
