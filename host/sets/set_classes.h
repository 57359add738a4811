#pragma once

// What image sets add to the host's server.

#include "common/module/module.h"

namespace hx::host {

extern const HXU::ClassEntry kImageSetClass;
extern const HXU::ClassEntry kImageSetsClass;
extern const HXU::ClassEntry kSetResolutionsClass;
extern const HXU::ClassEntry kImageSetTemplatesClass;
extern const HXU::ClassEntry kImageSetFilesClass;
extern const HXU::ClassEntry kImageSetLocationsClass;
extern const HXU::ClassEntry kImageSetExtentsClass;

} // namespace hx::host
