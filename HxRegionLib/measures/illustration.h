#pragma once

#include "HxRegionLib/measures/catalog.h"
#include "platform/graphics/picture.h"

namespace hx::region {

/// A sketch of 80 by 60 pixels: the kind of feature that is measured and, in red, the kind of
/// quantity.
Bitmap DrawIllustration(const CatalogEntry& measurement);

} // namespace hx::region
