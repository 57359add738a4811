#pragma once

// What image sets add to the host's server.

#include "common/module/module.h"
#include "host/objects/compact_text.h"
#include "interfaces/host/image_set.h"

#include <string_view>

namespace hx::host {

extern const HXU::ClassEntry kImageSetClass;

/// A set of the host's own class that already has its name, for a collection to give its item.
ComPtr<IHxImageSet> MakeNamedImageSet(const CompactText& name);
extern const HXU::ClassEntry kImageSetsClass;
extern const HXU::ClassEntry kSetResolutionsClass;
extern const HXU::ClassEntry kImageSetTemplatesClass;
extern const HXU::ClassEntry kImageSetFilesClass;
extern const HXU::ClassEntry kImageSetLocationsClass;
extern const HXU::ClassEntry kImageSetExtentsClass;

} // namespace hx::host
