#pragma once

#include "HxRegionLib/features/features_face.h"

namespace hx::region {

/// HxPoints.
class CHxPoints final : public tCHxFeatures<IHxPoints> {
public:
    CHxPoints() : tCHxFeatures(CLSID_HxPoints, hxftEmptyPoints) {}
};

} // namespace hx::region
