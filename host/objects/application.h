/*
 * Declares two constant class entries, so that other sources can use them.
 */
#pragma once

#include "common/module/module.h"

namespace hx::host {

extern const HXU::ClassEntry kApplicationClass;
extern const HXU::ClassEntry kSystemInfoClass;

} // namespace hx::host
