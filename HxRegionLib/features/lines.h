#pragma once

#include "HxRegionLib/features/features_face.h"

namespace hx::region {

/// HxLines.
class CHxLines final : public tCHxFeatures<IHxLines> {
public:
    CHxLines() : tCHxFeatures(CLSID_HxLines, hxftEmptyLines) {}
};

} // namespace hx::region
