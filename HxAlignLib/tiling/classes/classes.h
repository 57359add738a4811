/*
 * Declares the class entries of the tiling objects, which are defined beside their classes.
 */
#pragma once

#include "common/module/module.h"

namespace hx::tiling {

extern const HXU::ClassEntry kTileAlgFftClass;
extern const HXU::ClassEntry kTileAlgUserClass;
extern const HXU::ClassEntry kTilingClass;

} // namespace hx::tiling
