/*
 * Gives measurements the coordinates of features, in pixels or converted by a calibration, and
 * remembers the results. Refresh() compares the data revision, the calibration and its change
 * count with those of the last run and starts afresh on a difference. With a calibration,
 * Convert() joins the vertices of all features into one array and converts them in one call;
 * without one, FeaturePoints() reads the features directly. Positions and circles are added on
 * demand from where the last call stopped, so Refresh() must run first once the features have
 * changed.
 */
#include "HxRegionLib/features/point_store.h"

#include "HxRegionLib/geometry/polyline.h"
#include "common/values/arrays.h"

namespace hx::region {

std::vector<CHxPointF> CalibratedPoints(PointSpan points, const api::SpatialCalib& calibration)
{
    if (!calibration || points.empty())
        return {points.begin(), points.end()};
    // The points go over as a flat run of floats, x and y in turn, so 3 points make 6 elements.
    // The conversion takes place within the variant.
    Variant coordinates = HXU::CreateArray(VT_R4, 2 * points.size(), points.data());
    calibration.ConvertPoints(coordinates);
    return HXU::ToVector<CHxPointF>(coordinates, points.size());
}

void PointStore::Refresh(const api::SpatialCalib& calibration)
{
    const LONG changes = calibration ? calibration.ChangeCount() : 0;
    if (revision_ == data_.Revision() && calibration_ == calibration &&
        calibrationChanges_ == changes)
        return;

    // This also resets the revision, so a conversion that throws is tried again on the next call.
    Clear();
    if (calibration)
        Convert(calibration);
    revision_ = data_.Revision();
    calibration_ = calibration;
    calibrationChanges_ = changes;
}

void PointStore::Clear()
{
    revision_.reset();
    calibration_ = nullptr;
    points_.clear();
    starts_.clear();
    positions_.clear();
    circles_.clear();
}

void PointStore::Convert(const api::SpatialCalib& calibration)
{
    std::vector<CHxPointF> pixels;
    // One entry more than there are features: with 4 and 3 vertices the starts are 0, 4 and 7, and
    // feature 1 gets 7 - 4 = 3 points from offset 4.
    starts_.push_back(0);
    for (int32_t index = 0; index < data_.Count(); ++index) {
        const PointSpan points = data_.Points(index);
        pixels.insert(pixels.end(), points.begin(), points.end());
        starts_.push_back(pixels.size());
    }
    points_ = CalibratedPoints(pixels, calibration);
}

PointSpan PointStore::FeaturePoints(int32_t index) const
{
    if (!calibration_)
        return data_.Points(index);
    Require(index >= 0 && index < std::ssize(starts_) - 1, E_INVALIDARG,
            "There is no such feature.");
    return PointSpan(points_).subspan(starts_[index], starts_[index + 1] - starts_[index]);
}

PointSpan PointStore::FeaturePositions() const
{
    for (auto index = static_cast<int32_t>(positions_.size()); index < data_.Count(); ++index)
        positions_.push_back(ToFloat(OutlineCentroid(FeaturePoints(index), data_.GetClosure())));
    return positions_;
}

std::span<const std::optional<CircleFit>> PointStore::FeatureCircles() const
{
    for (auto index = static_cast<int32_t>(circles_.size()); index < data_.Count(); ++index) {
        // Judged in pixels, since the rounding of calibrated points bends a straight line.
        const PointSpan pixels = data_.Points(index);
        const bool isStraight = !BestFitCircleIterative(pixels);
        circles_.push_back(isStraight ? std::nullopt
                                      : BestFitCircleIterative(FeaturePoints(index)));
    }
    return circles_;
}

} // namespace hx::region
