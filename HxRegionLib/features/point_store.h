#pragma once

#include "HxRegionLib/features/model/features_data.h"
#include "HxRegionLib/geometry/fitting.h"
#include "interfaces/host/calibration.h"

namespace hx::region {

enum class Units { Pixels, Calibrated };

/// The points in the units of the calibration; without one, as they are.
std::vector<CHxPointF> CalibratedPoints(PointSpan points, const api::SpatialCalib& calibration);

/// The coordinates of all features in one kind of unit, for measuring.
class PointStore {
public:
    explicit PointStore(const CHxFeaturesData& data) : data_(data) {}

    /// Catches up with the features and the calibration, which is null for pixels. What was read
    /// from the store stays valid unless one of them has changed.
    void Refresh(const api::SpatialCalib& calibration);
    void Clear();

    /// The vertices of a region or a line, or the one position of a point.
    PointSpan FeaturePoints(int32_t index) const;

    /// For each feature, the centre of gravity of its outline.
    PointSpan FeaturePositions() const;

    /// For each feature, the circle that is fitted to its vertices, if there is one.
    std::span<const std::optional<CircleFit>> FeatureCircles() const;

private:
    void Convert(const api::SpatialCalib& calibration);

    const CHxFeaturesData& data_;
    std::optional<uint64_t> revision_;
    api::SpatialCalib calibration_;
    LONG calibrationChanges_ = 0;

    // With a calibration: the points of all features, and where those of each begin.
    std::vector<CHxPointF> points_;
    std::vector<size_t> starts_;

    mutable std::vector<CHxPointF> positions_;
    mutable std::vector<std::optional<CircleFit>> circles_;
};

} // namespace hx::region
