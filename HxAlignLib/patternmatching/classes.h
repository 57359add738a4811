/*
 * Declares the pattern matching class entry that the module lists.
 */
#pragma once

#include "common/module/module.h"

namespace hx::align {

extern const HXU::ClassEntry kPatternMatchingClass;

} // namespace hx::align
