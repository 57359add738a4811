#pragma once

#include "HxRegionLib/features/model/features_data.h"
#include "HxRegionLib/features/point_store.h"
#include "HxRegionLib/measures/engine/dendrites.h"
#include "HxRegionLib/measures/engine/host_inputs.h"
#include "HxRegionLib/measures/engine/radial_measures.h"
#include "HxRegionLib/measures/engine/region_engine.h"
#include "common/progress/progress_meter.h"

#include <functional>

namespace hx::region {

struct HoleTotals {
    double count = 0;
    double pixelCount = 0;
};

/// The passes over all regions of a collection, for the computation of one measurement.
///
/// Each gives one result per region, and first runs the passes that it builds on. One that returns
/// a span runs only if the engine does not have its results yet. They are stored when they are
/// complete, so an error or a cancellation (hxheCancelled) leaves nothing half done.
class RegionPasses {
public:
    /// The image and the calibration may be null. `owner` is any object of the host.
    RegionPasses(CHxRegionEngine& engine, const CHxFeaturesData& regions, api::Image image,
                 const api::SpatialCalib& calibration, IUnknown* owner);

    int32_t Count() const { return count_; }
    const PixelCalibration& Calibration() const { return calibration_; }
    const api::Image& Image() const { return image_; }

    /// The area of interest or the image; without an image, the box around the regions.
    SearchedArea Surroundings() const;

    std::span<const Moments> AllMoments();
    /// Around the pixels, wherever the outlines run.
    std::span<const CHxRect> Boxes();
    std::vector<HoleTotals> Holes() const;
    std::vector<double> PixelPerimeters();

    std::span<const PolygonMeasures> Polygons();
    std::span<const double> ConvexPerimeters();
    std::span<const Extents> AllExtents();
    std::span<const AngularMeasures> Calipers();

    std::span<const Radii> AllRadii();
    std::span<const AngularMeasures> Diameters();
    std::span<const Dendrites> AllDendrites();
    std::vector<double> FractalDimensions();

    // These give a row of equal length for each region, one after the other.
    std::vector<double> RadiiByAngle();
    std::vector<double> RowsByAngle(std::span<const AngularMeasures> measures);
    std::vector<double> FourierDescriptors();

    /// Gives the lengths of each region's branches to `take(index, lengths)`.
    void ListBranches(const std::function<void(int32_t, std::span<const double>)>& take);

    // These need an image.
    std::span<const Intensities> AllIntensities();
    std::vector<double> Marginations();
    std::vector<double> Heterogeneities();
    std::vector<double> Clumpinesses();

private:
    /// Calls `visit(index)` for each region, and reports the progress.
    template <class Visit>
    void ForEachRegion(std::u16string_view title, Visit visit);
    /// What `measure(index)` gives for each region.
    template <class Measure>
    auto Collect(Measure measure);
    /// The rows that `fill(index, row)` writes over missing values.
    template <class Fill>
    std::vector<double> CollectRows(std::u16string_view title, size_t length, Fill fill);
    /// What Collect gives, unless `kept` has it already.
    template <class Result, class Measure>
    std::span<const Result> Keep(std::optional<std::vector<Result>>& kept, Measure measure);

    RunRows Rows(int32_t index) const { return RegionRows(regions_, index); }
    PixelSpan Chain(int32_t index) const { return regions_.SubFeature(index).Chain(true); }
    OutlineSource SourceOfOutline(int32_t index) const;
    CalibratedOutline CalibratedOutlineOf(int32_t index);
    CHxRect BoundsOfAll();
    ImageResults& KeptImageResults();

    CHxRegionEngine& engine_;
    const CHxFeaturesData& regions_;
    const int32_t count_;
    const RegionEngineSettings settings_;
    const api::Image image_;
    const api::SpatialCalib hostCalibration_;
    const PixelCalibration calibration_;
    /// Nothing until a pass needs them.
    std::optional<PointStore> calibratedPoints_;
    IUnknown* const owner_;
    HXU::CHxProgressMeter meter_;
    std::shared_ptr<ShapeResults> shapes_;
    std::shared_ptr<ImageResults> imageResults_;
};

} // namespace hx::region
