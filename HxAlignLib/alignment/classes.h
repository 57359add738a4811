/*
 * Declares class entries for sharing; without `extern`, namespace-scope constants would have
 * internal linkage.
 */
#pragma once

#include "common/module/module.h"

namespace hx::align {

extern const HXU::ClassEntry kAlignmentClass;
extern const HXU::ClassEntry kAlignAlgFftClass;
extern const HXU::ClassEntry kAlignAlgUserClass;

} // namespace hx::align
