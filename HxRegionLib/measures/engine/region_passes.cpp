/*
 * Runs the loops that measure each region of a collection and lets the engine keep some of the
 * results between calls. A RegionPasses object takes its settings once, then fetches or creates
 * the ShapeResults for the current revision, calibration and angle count; ImageResults join them
 * when a pass first asks for intensities. Passes go through ForEachRegion, which reports progress
 * and stops on a cancellation or a changed collection. Those that return spans go through Keep, so
 * a later call for the same inputs finds them done. A pass that builds on another runs it to its
 * end before its own loop starts.
 */
#include "HxRegionLib/measures/engine/region_passes.h"

#include "HxRegionLib/features/model/feature_queries.h"
#include "HxRegionLib/frame/missing_value.h"
#include "HxRegionLib/geometry/holes.h"
#include "interfaces/host/errors.h"

namespace hx::region {

/// Nothing until a pass has given a result for every region.
template <class Result>
using Kept = std::optional<std::vector<Result>>;

// Each field is filled separately, when its pass first completes. The inputs are const, so results
// cannot be relabelled for other inputs: a change means a new object with every field empty. A
// pass that depends on a setting outside Inputs must not be kept here, or it would return values
// made for the old setting.
struct ShapeResults {
    struct Inputs {
        uint64_t revision;
        PixelCalibration calibration;
        int32_t numAngles;

        bool operator==(const Inputs&) const = default;
    };

    explicit ShapeResults(const Inputs& madeFor) : inputs(madeFor) {}

    const Inputs inputs;
    Kept<Moments> moments;
    Kept<CHxRect> boxes;
    Kept<PolygonMeasures> polygons;
    Kept<double> convexPerimeters;
    Kept<Extents> extents;
    Kept<AngularMeasures> calipers;
    Kept<Radii> radii;
    Kept<AngularMeasures> diameters;
    Kept<Dendrites> dendrites;
};

// Apart from ShapeResults because the two age differently: a new intensity table leaves the shapes
// valid, and a new calibration or angle count leaves the intensities valid.
struct ImageResults {
    struct Inputs {
        uint64_t revision;
        IntensityTable table;

        bool operator==(const Inputs&) const = default;
    };

    explicit ImageResults(Inputs madeFor) : inputs(std::move(madeFor)) {}

    const Inputs inputs;
    Kept<Intensities> intensities;
};

namespace {

constexpr std::u16string_view kListingAngles = u"Measuring at NumAngles";

/// The kept results if they were made for these inputs; otherwise empty ones in their place.
template <class Results>
std::shared_ptr<Results> ResultsFor(std::shared_ptr<Results>& kept, typename Results::Inputs inputs)
{
    // Replaces the whole object instead of clearing it. A RegionPasses that still shares the old
    // one keeps its spans intact.
    if (!kept || kept->inputs != inputs)
        kept = std::make_shared<Results>(std::move(inputs));
    return kept;
}

} // namespace

// The initializers build on each other in the order in which the class declares the members:
// shapes_ needs calibration_ and settings_, so it must stay declared after them. The image
// parameter is moved from, so later code has to use image_.
RegionPasses::RegionPasses(CHxRegionEngine& engine, const CHxFeaturesData& regions,
                           api::Image image, const api::SpatialCalib& calibration, IUnknown* owner)
    : engine_(engine),
      regions_(regions),
      count_(regions.Count()),
      settings_(engine.Settings()),
      image_(std::move(image)),
      hostCalibration_(calibration),
      calibration_(ReadCalibration(calibration)),
      owner_(owner),
      meter_(owner),
      shapes_(ResultsFor(engine.shapes_, {regions.Revision(), calibration_, settings_.numAngles}))
{
    // No measurement takes more passes than this.
    constexpr LONG kMostPasses = 6;
    meter_.BeginProgress(u"Calculating");
    meter_.SetPassCount(kMostPasses);
}

template <class Visit>
void RegionPasses::ForEachRegion(std::u16string_view title, Visit visit)
{
    const HXU::ProgressLevel level(meter_, title, 0, count_);
    for (int32_t index = 0; index < count_; ++index) {
        // The step comes before the revision check, so a change made to the regions while progress
        // is reported is noticed before `visit` reads them. count_ was taken at construction and
        // would not follow such a change.
        Require(!meter_.StepProgress(index), hxheCancelled);
        Require(regions_.Revision() == shapes_->inputs.revision, E_FAIL,
                "The regions were changed while they were being measured.");
        visit(index);
    }
}

template <class Measure>
auto RegionPasses::Collect(Measure measure)
{
    // The element type is whatever `measure` returns, so one loop serves plain numbers and whole
    // structures alike.
    std::vector<std::invoke_result_t<Measure, int32_t>> results;
    results.reserve(count_);
    ForEachRegion({}, [&](int32_t index) { results.push_back(measure(index)); });
    return results;
}

template <class Fill>
std::vector<double> RegionPasses::CollectRows(std::u16string_view title, size_t length, Fill fill)
{
    // One flat block, row after row: with a length of 4, region 2 owns elements 8 to 11. What
    // `fill` does not write stays a missing value.
    std::vector<double> rows(count_ * length, NaNValue());
    ForEachRegion(title, [&](int32_t index) {
        fill(index, std::span(rows).subspan(index * length, length));
    });
    return rows;
}

template <class Result, class Measure>
std::span<const Result> RegionPasses::Keep(Kept<Result>& kept, Measure measure)
{
    // The assignment happens only after Collect has returned, so an exception on the way leaves
    // `kept` empty and the next call starts afresh. Once set it is not assigned again, which keeps
    // the returned spans valid as long as the results object lives.
    if (!kept)
        kept = Collect(measure);
    return *kept;
}

SearchedArea RegionPasses::Surroundings() const
{
    if (image_)
        return ReadSearchedArea(image_);
    const CHxRect bounds = CollectionBounds(regions_);
    return {static_cast<double>(bounds.Width() * bounds.Height()), bounds};
}

std::span<const Moments> RegionPasses::AllMoments()
{
    return Keep(shapes_->moments, [&](int32_t index) { return MomentsOf(Rows(index)); });
}

std::span<const CHxRect> RegionPasses::Boxes()
{
    // The moments hold them; without those, the bounds of the rows give them without reading a run.
    return Keep(shapes_->boxes, [&](int32_t index) {
        return shapes_->moments ? (*shapes_->moments)[index].box : Rows(index).Bounds();
    });
}

std::vector<HoleTotals> RegionPasses::Holes() const
{
    // Walks two parallel sequences, the owner of each hole and its area, which must be in the same
    // order. Owners 0, 2, 0 with areas 5, 7, 3 give region 0 two holes and 8 pixels, region 1
    // none, and region 2 one hole and 7 pixels. `at` throws on an owner outside the collection.
    std::vector<HoleTotals> totals(count_);
    auto area = regions_.GetScanList().ExtractHoles().list.FeatureAreas().begin();
    for (const int32_t owner : regions_.HoleOwners()) {
        ++totals.at(owner).count;
        totals.at(owner).pixelCount += static_cast<double>(*area++);
    }
    return totals;
}

std::vector<double> RegionPasses::PixelPerimeters()
{
    const bool connect8 = regions_.Connect8();
    return Collect(
        [&](int32_t index) { return PixelPerimeter(Rows(index), calibration_, connect8); });
}

std::span<const PolygonMeasures> RegionPasses::Polygons()
{
    return Keep(shapes_->polygons, [&](int32_t index) {
        return MeasurePolygon(regions_.Points(index), SourceOfOutline(index), calibration_.Size());
    });
}

std::span<const double> RegionPasses::ConvexPerimeters()
{
    return Keep(shapes_->convexPerimeters, [&](int32_t index) {
        return ConvexPerimeter(regions_.Points(index), calibration_.Size());
    });
}

std::span<const Extents> RegionPasses::AllExtents()
{
    // Fetched before Keep, so that the pass over the moments is not nested in the loop over the
    // extents.
    const std::span<const Moments> moments = AllMoments();
    return Keep(shapes_->extents, [&](int32_t index) {
        // The direction comes from the pixels, the extents from the outline: the turn derived from
        // the major axis is handed over with the points to be measured along it.
        const double axis = EquivalentEllipse(moments[index], calibration_).radians;
        return MeasureExtents(CalibratedOutlineOf(index), calibration_.LevellingTurn(axis));
    });
}

std::span<const AngularMeasures> RegionPasses::Calipers()
{
    return Keep(shapes_->calipers, [&](int32_t index) {
        return MeasureCalipers(CalibratedOutlineOf(index), settings_.numAngles);
    });
}

std::span<const Radii> RegionPasses::AllRadii()
{
    const std::span<const Moments> moments = AllMoments();
    return Keep(shapes_->radii, [&](int32_t index) {
        return MeasureRadii(Chain(index), moments[index], calibration_);
    });
}

std::span<const AngularMeasures> RegionPasses::Diameters()
{
    const std::span<const Moments> moments = AllMoments();
    return Keep(shapes_->diameters, [&](int32_t index) {
        return MeasureDiameters(Chain(index), moments[index], settings_.numAngles, calibration_);
    });
}

std::span<const Dendrites> RegionPasses::AllDendrites()
{
    return Keep(shapes_->dendrites,
                [&](int32_t index) { return MeasureDendrites(Chain(index), calibration_.Size()); });
}

std::vector<double> RegionPasses::FractalDimensions()
{
    // Not kept, because the strides are not among the inputs that ShapeResults is compared by.
    return Collect(
        [&](int32_t index) { return FractalDimension(Chain(index), settings_.strides); });
}

std::vector<double> RegionPasses::RadiiByAngle()
{
    const std::span<const Moments> moments = AllMoments();
    const auto fill = [&](int32_t index, std::span<double> row) {
        ListRadii(Chain(index), moments[index].Centroid(), calibration_.Size(), row);
    };
    return CollectRows(kListingAngles, settings_.numAngles, fill);
}

std::vector<double> RegionPasses::RowsByAngle(std::span<const AngularMeasures> measures)
{
    return CollectRows(kListingAngles, settings_.numAngles,
                       [&](int32_t index, std::span<double> row) {
                           // The row has numAngles elements, so byAngle may not be longer; a
                           // shorter one leaves missing values at the end.
                           std::ranges::copy(measures[index].byAngle, row.begin());
                       });
}

std::vector<double> RegionPasses::FourierDescriptors()
{
    const api::FFT fft = OpenFourierTransform(owner_);
    // Pairs need two numbers per element, magnitudes one. The row length passed to CollectRows
    // below depends on this too, so 64 elements make rows of 128 or 64 values.
    const bool inPairs = settings_.outputType != hxfdMagnitudeOnly;
    // Magnitudes do not depend on the rotation.
    const hxfdNormalizeFlags flags =
        inPairs ? settings_.normalizeFlags : settings_.normalizeFlags & ~hxfdNormalizeRotation;
    const auto fill = [&](int32_t index, std::span<double> row) {
        const std::vector<Complex> samples =
            SampleOutline(regions_.Points(index), settings_.numElements, calibration_.Size());
        // An outline without samples gets zeros, not the missing values that the row starts with,
        // and skips the transform.
        if (samples.empty()) {
            std::ranges::fill(row, 0);
            return;
        }
        std::vector<Complex> coefficients = Transform(fft, samples);
        NormalizeDescriptor(coefficients, flags);
        WriteDescriptor(coefficients, settings_.outputType, row);
    };
    return CollectRows(u"Measuring Fourier Descriptor", settings_.numElements * (inPairs ? 2 : 1),
                       fill);
}

void RegionPasses::ListBranches(const std::function<void(int32_t, std::span<const double>)>& take)
{
    // Must be complete before the loop that hands the lengths out. `take` receives views into the
    // kept results, not copies.
    const std::span<const Dendrites> dendrites = AllDendrites();
    ForEachRegion(u"Branch lengths", [&](int32_t index) { take(index, dendrites[index].lengths); });
}

std::span<const Intensities> RegionPasses::AllIntensities()
{
    ImageResults& results = KeptImageResults();
    // Returns before the image is opened, so kept intensities cost no access to its pixels.
    if (results.intensities)
        return *results.intensities;
    const std::span<const Moments> moments = AllMoments();
    // Opens only the box around all regions. The reader then uses the very table that the results
    // are filed under, so the values and their key cannot disagree.
    const OpenedArea pixels = OpenImageArea(image_, BoundsOfAll());
    PixelReader reader(pixels.area, results.inputs.table);
    return Keep(results.intensities, [&](int32_t index) {
        return MeasureIntensities(Rows(index), moments[index].Centroid(), reader);
    });
}

std::vector<double> RegionPasses::Marginations()
{
    const OpenedArea pixels = OpenImageArea(image_, BoundsOfAll());
    // The distance map is made for the bounds of the opened pixels, so both areas cover the same
    // coordinates.
    const OpenedArea distances = MapDistances(regions_.GetScanList(), pixels.area.bounds, owner_);
    PixelReader reader(pixels.area, KeptImageResults().inputs.table);
    return Collect([&](int32_t index) { return Margination(Rows(index), reader, distances.area); });
}

std::vector<double> RegionPasses::Heterogeneities()
{
    const std::span<const Moments> moments = AllMoments();
    const std::span<const Intensities> intensities = AllIntensities();
    const OpenedArea pixels = OpenImageArea(image_, BoundsOfAll());
    PixelReader reader(pixels.area, KeptImageResults().inputs.table);
    const DeviationTest test(reader, ReadImageRange(image_), settings_.intensityRange);
    return Collect([&](int32_t index) {
        double count = 0;
        test.ForEachDeviating(Rows(index), intensities[index].mean, [&](auto...) { ++count; });
        // The share of the region's pixels that deviate from its mean: 20 of 200 give 0.1. Testing
        // the count also avoids dividing by the area of a region without pixels. Not kept, since
        // intensityRange is not among the inputs of ImageResults.
        return count > 0 ? count / moments[index].area : 0;
    });
}

std::vector<double> RegionPasses::Clumpinesses()
{
    const std::span<const Intensities> intensities = AllIntensities();
    const OpenedArea pixels = OpenImageArea(image_, BoundsOfAll());
    // With no pixels to look at, every region gets 0 and no ClumpFinder is set up.
    if (pixels.area.bounds.IsEmpty())
        return std::vector<double>(count_);
    PixelReader reader(pixels.area, KeptImageResults().inputs.table);
    const DeviationTest test(reader, ReadImageRange(image_), settings_.intensityRange);

    ClumpFinder finder(pixels.area.bounds, owner_);
    // The first of two loops. It marks the deviating pixels of all regions in one shared finder
    // and notes how many each region has.
    const std::vector<double> deviating = Collect([&](int32_t index) {
        double count = 0;
        test.ForEachDeviating(Rows(index), intensities[index].mean, [&](int32_t x, int32_t y) {
            finder.Mark(x, y);
            ++count;
        });
        return count;
    });
    // Only possible once every region is marked, which is why the counting below needs a second
    // loop. The call uses the finder up.
    const OpenedArea clumps = std::move(finder).FindClumps();
    return Collect([&](int32_t index) {
        const double count = deviating[index];
        // The share of deviating pixels that lie in clumps: 12 of 30 give 0.4. A region without
        // any gives 0 instead of dividing by zero.
        return count > 0 ? CountMarkedPixels(Rows(index), clumps.area) / count : 0;
    });
}

OutlineSource RegionPasses::SourceOfOutline(int32_t index) const
{
    // The option for pixel tiles matters only for regions kept as scan lists; any other type
    // counts as drawn.
    if (regions_.SubFeature(index).Type() != hxftScanList)
        return OutlineSource::Drawn;
    return regions_.HasOption(hxofOutlinePixelTiles) ? OutlineSource::PixelTiles
                                                     : OutlineSource::Pixels;
}

CalibratedOutline RegionPasses::CalibratedOutlineOf(int32_t index)
{
    // The store is built once, on first use, and serves the later regions and passes of this
    // object.
    if (!calibratedPoints_)
        calibratedPoints_.emplace(regions_).Refresh(hostCalibration_);
    return {calibratedPoints_->FeaturePoints(index), calibratedPoints_->FeaturePositions()[index]};
}

CHxRect RegionPasses::BoundsOfAll()
{
    CHxRect bounds;
    for (const Moments& moments : AllMoments())
        bounds.UnionWith(moments.box);
    return bounds;
}

ImageResults& RegionPasses::KeptImageResults()
{
    // The table is read once per RegionPasses, so all its image passes work with the same one. The
    // revision is taken from shapes_, the one that ForEachRegion checks against, not read anew.
    if (!imageResults_) {
        imageResults_ =
            ResultsFor(engine_.image_, {shapes_->inputs.revision, ReadIntensityTable(image_)});
    }
    return *imageResults_;
}

} // namespace hx::region
