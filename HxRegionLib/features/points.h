#pragma once

#include "HxRegionLib/features/features_face.h"

namespace hx::region {

/// HxPoints.
class CHxPoints final : public tCHxFeatures<IHxPoints> {
public:
    CHxPoints() : tCHxFeatures(CLSID_HxPoints, hxftEmptyPoints) {}

    /// The setting that the best-fit measurements of these points share.
    double OutliersFraction() const { return outliersFraction_; }
    void SetOutliersFraction(double fraction) { outliersFraction_ = fraction; }

private:
    double outliersFraction_ = 0;
};

} // namespace hx::region
