/*
 * Turns a measurement id into numbers and writes them to the caller's span, one per region or one
 * row per region for the listings by angle and the Fourier descriptors. Formulas asks its groups
 * in turn; a group answers nullopt for an id that is not its own, and the first column given ends
 * the search. Many definitions ask for other measurements through the same operator, so these
 * references must not form a circle. An empty column means that the measurement has no values, and
 * the caller's span then stays as it was.
 */
#include "HxRegionLib/measures/engine/region_values.h"

#include "HxRegionLib/frame/missing_value.h"

#include <functional>
#include <numeric>

namespace hx::region {
namespace {

using Column = std::vector<double>;

/// What a member or a formula makes of the result of each region.
template <class Results, class Formula>
Column Each(const Results& results, Formula formula)
{
    // Takes any sized range of results, including a temporary one, as the column is complete
    // before the call returns. std::invoke lets `formula` be a member pointer or a function, and
    // the cast turns counts into doubles.
    Column column(results.size());
    std::ranges::transform(results, column.begin(), [&](const auto& result) {
        return static_cast<double>(std::invoke(formula, result));
    });
    return column;
}

/// What a formula makes of two values of each region.
template <class Formula>
Column Combine(Column first, const Column& second, Formula formula)
{
    // Overwrites `first`, which is a copy or was moved in. Both columns need one value per region:
    // transform stops at the shorter one and would leave the rest of `first` unchanged.
    std::ranges::transform(first, second, first.begin(), formula);
    return first;
}

Column Times(const Column& column, double factor)
{
    return Each(column, [=](double value) { return value * factor; });
}

double RatioOrZero(double dividend, double divisor)
{
    // Gives 0 where a division would yield infinity or NaN, so a region without extent still has
    // an ordinary value.
    return divisor != 0 ? dividend / divisor : 0;
}

double Width(const CHxRect& box)
{
    return static_cast<double>(box.Width());
}

double Height(const CHxRect& box)
{
    return static_cast<double>(box.Height());
}

double BoxArea(const CHxRect& box)
{
    return Width(box) * Height(box);
}

/// By Ramanujan's first approximation.
double EllipsePerimeter(const EllipseAxes& ellipse)
{
    const double a = ellipse.major;
    const double b = ellipse.minor;
    // The approximation is meant for half axes while these are whole, hence the division by 2 at
    // the end. With both axes 10 it is (60 - 40) * kShortPi / 2, or 10 times kShortPi, the
    // circumference of that circle.
    return (3 * (a + b) - std::sqrt((3 * b + a) * (3 * a + b))) * kShortPi / 2;
}

double Roundness(double perimeter, double area)
{
    constexpr double kFourPi = 12.56637;
    // 1 for a circle and more for other shapes: a square of side 10 gives 1600 / (100 * 12.56637),
    // about 1.27. Results below 1 are raised to 1, and an area that is not positive gives 0.
    return area > 0 ? std::max(perimeter * perimeter / (area * kFourPi), 1.0) : 0;
}

double Circularity(double area, double maxCaliper)
{
    // The area relative to that of a circle whose diameter is the largest caliper. A square of
    // side 10 has a caliper of about 14.14 and gives 400 / (kShortPi * 200), about 0.64. The
    // result is capped at 1, and a caliper of 0 gives 0.
    return std::min(RatioOrZero(4 * area, kShortPi * maxCaliper * maxCaliper), 1.0);
}

/// The chance that a region of this size, placed at random, lies wholly within the bounds.
double SizeCount(const CHxRect& box, const CHxRect& bounds)
{
    // A box of 20 by 10 in bounds of 100 by 50 gives 80 * 40 / 5000 = 0.64. Each factor is held at
    // 0 separately; otherwise a box too large in both directions would give a positive product of
    // two negative numbers.
    return std::max(Width(bounds) - Width(box), 0.0) * std::max(Height(bounds) - Height(box), 0.0) /
           BoxArea(bounds);
}

/// The definition of every measurement, in terms of the passes and of other measurements.
class Formulas {
public:
    // Holds references to the passes and to the calibration inside them, so it must not outlive
    // them.
    explicit Formulas(RegionPasses& passes) : passes_(passes), units_(passes.Calibration()) {}

    /// Empty when there are no values.
    Column operator()(hxMeasurementIDs id) const
    {
        // A group that knows the id but has no values returns an empty column, not nullopt, and
        // that ends the search as well.
        for (const auto group : {&Formulas::OfPixels, &Formulas::OfEllipse, &Formulas::OfPolygon,
                                 &Formulas::OfChain, &Formulas::OfImage}) {
            if (std::optional<Column> column = (this->*group)(id))
                return std::move(*column);
        }
        return {};
    }

private:
    // Each of these answers for the measurements of its group only.
    std::optional<Column> OfPixels(hxMeasurementIDs id) const;
    std::optional<Column> OfEllipse(hxMeasurementIDs id) const;
    std::optional<Column> OfPolygon(hxMeasurementIDs id) const;
    std::optional<Column> OfChain(hxMeasurementIDs id) const;
    std::optional<Column> OfImage(hxMeasurementIDs id) const;

    // C++ does not fix which of the two columns is computed first. Where one pass should precede
    // the other, the columns have to be requested in separate statements.
    template <class Formula>
    Column From(hxMeasurementIDs first, hxMeasurementIDs second, Formula formula) const
    {
        return Combine((*this)(first), (*this)(second), formula);
    }

    template <class Formula>
    Column FromEllipse(Formula formula) const
    {
        return Each(passes_.AllMoments(), [&](const Moments& region) {
            return std::invoke(formula, EquivalentEllipse(region, units_));
        });
    }

    // The member pointer picks x or y, so one function serves both coordinates.
    Column Centroid(double CHxPointD::*axis) const;
    Column MassCentroid(double CHxPointD::*axis) const;
    Column ShareOfSurroundings(hxMeasurementIDs id) const;
    Column ColorMean(int32_t rgbChannel) const;

    RegionPasses& passes_;
    const PixelCalibration& units_;
};

std::optional<Column> Formulas::OfPixels(hxMeasurementIDs id) const
{
    switch (id) {
    case ID_mRgnAreaUncalib:
        return Each(passes_.AllMoments(), &Moments::area);
    case ID_mRgnArea:
        return Times((*this)(ID_mRgnAreaUncalib), units_.PixelArea());
    case ID_mRgnPixelCentroidX:
        return Centroid(&CHxPointD::x);
    case ID_mRgnPixelCentroidY:
        return Centroid(&CHxPointD::y);
    case ID_mRgnBoundingBoxWidth:
        return Times(Each(passes_.Boxes(), Width), units_.Size().x);
    case ID_mRgnBoundingBoxHeight:
        return Times(Each(passes_.Boxes(), Height), units_.Size().y);
    case ID_mRgnBoxXY:
        return From(ID_mRgnBoundingBoxWidth, ID_mRgnBoundingBoxHeight, RatioOrZero);
    case ID_mRgnBoxArea: {
        // The areas first, so that the boxes come with their moments.
        Column areas = (*this)(ID_mRgnAreaUncalib);
        // Both areas are in pixels, so no calibration enters: 60 pixels in a box of 10 by 12 give
        // 0.5.
        return Combine(std::move(areas), Each(passes_.Boxes(), BoxArea), RatioOrZero);
    }
    case ID_mRgnPerimeter2:
        return passes_.PixelPerimeters();
    case ID_mRgnNumHoles:
        return Each(passes_.Holes(), &HoleTotals::count);
    case ID_mRgnHoleArea:
        return Times(Each(passes_.Holes(), &HoleTotals::pixelCount), units_.PixelArea());
    case ID_mRgnHoleAreaRatio:
        // The share of the filled region that is not hole: an area of 90 with holes of 10 gives
        // 0.9, and a region without holes gives 1.
        return From(ID_mRgnArea, ID_mRgnHoleArea,
                    [](double area, double holes) { return RatioOrZero(area, area + holes); });
    case ID_mRgnRelativeSize:
        return RelativeSizes((*this)(ID_mRgnAreaUncalib));
    case ID_mRgnPerArea:
    case ID_mRgnSizeCount:
        return ShareOfSurroundings(id);
    case ID_mRgnPerAreaPcnt:
        return Times((*this)(ID_mRgnPerArea), 100);
    case ID_mRgnClassNumber:
        // Nothing in the library assigns classes.
        return Column(passes_.Count(), 0);
    default:
        return std::nullopt;
    }
}

std::optional<Column> Formulas::OfEllipse(hxMeasurementIDs id) const
{
    switch (id) {
    case ID_mRgnMajorAxis:
        return FromEllipse(&EllipseAxes::major);
    case ID_mRgnMinorAxis:
        return FromEllipse(&EllipseAxes::minor);
    case ID_mRgnAspect:
        return FromEllipse([](const EllipseAxes& e) { return RatioOrZero(e.major, e.minor); });
    case ID_mRgnDirection:
        return FromEllipse([&](const EllipseAxes& e) { return units_.DirectionOf(e.radians); });
    case ID_mRgnEllipsePerimeter:
        return FromEllipse(EllipsePerimeter);
    default:
        return std::nullopt;
    }
}

std::optional<Column> Formulas::OfPolygon(hxMeasurementIDs id) const
{
    switch (id) {
    case ID_mRgnPerimeter:
        return Each(passes_.Polygons(), &PolygonMeasures::perimeter);
    case ID_mRgnPerimeterUncalib:
        return Each(passes_.Polygons(), &PolygonMeasures::perimeterInPixels);
    case ID_mRgnPolygonialAreaUncalib:
        return Each(passes_.Polygons(), &PolygonMeasures::areaInPixels);
    case ID_mRgnPolygonialArea:
        return Times((*this)(ID_mRgnPolygonialAreaUncalib), units_.PixelArea());
    case ID_mRgnClockwise:
        return Each(passes_.Polygons(), &PolygonMeasures::clockwise);
    case ID_mRgnConvexPerimeter:
        return Each(passes_.ConvexPerimeters(), std::identity());
    case ID_mRgnPerimeterRatio:
        return From(ID_mRgnConvexPerimeter, ID_mRgnPerimeter, PerimeterRatio);
    case ID_mRgnRoundness:
        // Uses the area of the polygon, not the count of pixels, so that perimeter and area
        // describe the same outline.
        return From(ID_mRgnPerimeter, ID_mRgnPolygonialArea, Roundness);
    case ID_mRgnCircularity:
        return From(ID_mRgnPolygonialArea, ID_mRgnMaxCaliper, Circularity);
    case ID_mRgnLength:
        return Each(passes_.AllExtents(), &Extents::length);
    case ID_mRgnWidth:
        return Each(passes_.AllExtents(), &Extents::width);
    case ID_mRgnMinCaliper:
        return Each(passes_.Calipers(), &AngularMeasures::min);
    case ID_mRgnMaxCaliper:
        return Each(passes_.Calipers(), &AngularMeasures::max);
    case ID_mRgnMeanCaliper:
        return Each(passes_.Calipers(), &AngularMeasures::mean);
    case ID_maRgnCalipers:
        // This column holds a row for each region, so the caller's span needs room for the region
        // count times the number of angles.
        return passes_.RowsByAngle(passes_.Calipers());
    case ID_maRgnFourierDescriptor:
        return passes_.FourierDescriptors();
    default:
        return std::nullopt;
    }
}

std::optional<Column> Formulas::OfChain(hxMeasurementIDs id) const
{
    switch (id) {
    case ID_mRgnMinRadius:
        return Each(passes_.AllRadii(), &Radii::min);
    case ID_mRgnMaxRadius:
        return Each(passes_.AllRadii(), &Radii::max);
    case ID_mRgnRadiusRatio:
        return From(ID_mRgnMaxRadius, ID_mRgnMinRadius, RatioOrZero);
    case ID_maRgnRadii:
        return passes_.RadiiByAngle();
    case ID_mRgnMinDiameter:
        return Each(passes_.Diameters(), &AngularMeasures::min);
    case ID_mRgnMaxDiameter:
        return Each(passes_.Diameters(), &AngularMeasures::max);
    case ID_mRgnMeanDiameter:
        return Each(passes_.Diameters(), &AngularMeasures::mean);
    case ID_maRgnDiameters:
        return passes_.RowsByAngle(passes_.Diameters());
    case ID_mRgnNumEndPoints:
        return Each(passes_.AllDendrites(), &Dendrites::endPoints);
    case ID_mRgnNumDendrites:
        return Each(passes_.AllDendrites(), [](const Dendrites& d) { return d.lengths.size(); });
    case ID_mRgnDendriticLength:
        return Each(passes_.AllDendrites(), [](const Dendrites& d) {
            // Starting from 0.0 keeps the sum in double and gives 0 for a region without branches.
            return std::accumulate(d.lengths.begin(), d.lengths.end(), 0.0);
        });
    case ID_mRgnFractalDimension:
        return passes_.FractalDimensions();
    default:
        return std::nullopt;
    }
}

std::optional<Column> Formulas::OfImage(hxMeasurementIDs id) const
{
    // Keeps the passes that need an image from running without one. The id then finds no group,
    // and the result is an empty column.
    if (!passes_.Image())
        return std::nullopt;
    switch (id) {
    case ID_mRgnDensity:
        return Each(passes_.AllIntensities(), &Intensities::mean);
    case ID_mRgnDensityUncalib:
        return Each(passes_.AllIntensities(), &Intensities::rawMean);
    case ID_mRgnMinIntensity:
        return Each(passes_.AllIntensities(), &Intensities::min);
    case ID_mRgnMaxIntensity:
        return Each(passes_.AllIntensities(), &Intensities::max);
    case ID_mRgnStdDevIntensity:
        return Each(passes_.AllIntensities(), &Intensities::standardDeviation);
    case ID_mRgnIntegratedOD:
        // The mean times the area, in calibrated units; the uncalibrated variant below pairs the
        // raw mean with the pixel count.
        return From(ID_mRgnArea, ID_mRgnDensity, std::multiplies());
    case ID_mRgnIntegratedODUncalib:
        return From(ID_mRgnAreaUncalib, ID_mRgnDensityUncalib, std::multiplies());
    case ID_mRgnMassCentroidX:
        return MassCentroid(&CHxPointD::x);
    case ID_mRgnMassCentroidY:
        return MassCentroid(&CHxPointD::y);
    case ID_mRgnMeanRed:
    case ID_mRgnMeanGreen:
    case ID_mRgnMeanBlue:
        // Relies on the ids for red, green and blue following one another in this order, which
        // makes the difference 0, 1 or 2.
        return ColorMean(id - ID_mRgnMeanRed);
    case ID_mRgnMargination:
        return passes_.Marginations();
    case ID_mRgnHeterogeneity:
        return passes_.Heterogeneities();
    case ID_mRgnClumpiness:
        return passes_.Clumpinesses();
    default:
        return std::nullopt;
    }
}

Column Formulas::Centroid(double CHxPointD::*axis) const
{
    return Each(passes_.AllMoments(), [&](const Moments& region) {
        // A region without pixels gives 0 and its centroid is not asked for. The point is
        // converted as a whole before one coordinate is picked.
        return region.area > 0 ? units_.Convert(region.Centroid()).*axis : 0;
    });
}

Column Formulas::MassCentroid(double CHxPointD::*axis) const
{
    return Each(passes_.AllIntensities(), [&](const Intensities& region) {
        // A region whose intensities yield no mass centroid gives 0.
        return region.massCentroid ? units_.Convert(*region.massCentroid).*axis : 0;
    });
}

Column Formulas::ShareOfSurroundings(hxMeasurementIDs id) const
{
    const SearchedArea area = passes_.Surroundings();
    // Without any surrounding pixels there is nothing to divide by, so the measurement has no
    // values at all.
    if (area.pixelCount == 0)
        return {};
    if (id == ID_mRgnSizeCount)
        return Each(passes_.Boxes(),
                    [&](const CHxRect& box) { return SizeCount(box, area.bounds); });
    // Both are pixel counts: a region of 50 pixels in surroundings of 1000 gives 0.05.
    return Each(passes_.AllMoments(), [&](const Moments& m) { return m.area / area.pixelCount; });
}

Column Formulas::ColorMean(int32_t rgbChannel) const
{
    // An image with another number of channels has no red, green or blue mean, so the column stays
    // empty.
    if (passes_.Image().Channels() != kColorChannels)
        return {};
    const bool reversed = passes_.Image().ColorClass() == hxpcBGR;
    // The channel means are indexed in the order of the image's own channels. For BGR the index is
    // mirrored: of three channels, red moves from 0 to 2, green stays at 1 and blue moves from 2
    // to 0.
    const int32_t channel = reversed ? kColorChannels - 1 - rgbChannel : rgbChannel;
    return Each(passes_.AllIntensities(),
                [=](const Intensities& region) { return region.channelMeans[channel]; });
}

} // namespace

void ComputeRegionValues(hxMeasurementIDs id, RegionPasses& passes, std::span<double> values)
{
    // The column is complete before anything is written, so an error or a cancellation in a pass
    // leaves `values` untouched.
    const Column column = Formulas(passes)(id);
    // The span was sized by the caller, so a column of another length must not be copied into it.
    // An empty column passes the check and writes nothing.
    Require(column.empty() || column.size() == values.size(), E_FAIL,
            "The regions were changed while they were being measured.");
    // The NaN that arithmetic yields would count as a value.
    std::ranges::transform(column, values.begin(),
                           [](double value) { return std::isnan(value) ? NaNValue() : value; });
}

} // namespace hx::region
