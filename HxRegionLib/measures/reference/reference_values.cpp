/*
 * Computes the measurements of features against a reference, as one number for each feature or as
 * lines to draw. Measure picks the geometry for an identifier and yields a separation for each
 * measured feature, from which the numeric path takes the distance and the line path the two end
 * points. Arcs and incremental lines have their own routes, as they are not single separations.
 * Most measurements compare with the first reference feature only, while the plain distance goes
 * through the reference features in turn. The reference must have at least one feature, which the
 * caller checks.
 */
#include "HxRegionLib/measures/reference/reference_values.h"

#include "HxRegionLib/frame/missing_value.h"
#include "HxRegionLib/measures/engine/region_moments.h"
#include "HxRegionLib/measures/reference/distance_map_lines.h"
#include "HxRegionLib/measures/reference/gap.h"

namespace hx::region {
namespace {

/// For each measured feature.
using Separations = std::vector<std::optional<Separation>>;

// Ties the two identifiers of a gap to the one way of computing it, so that the number and its
// line cannot come from different gaps.
struct GapMeasurement {
    hxMeasurementIDs asNumber;
    hxMeasurementIDs asLine;
    GapKind kind;
    GapDirection direction;
};

constexpr GapMeasurement kGaps[] = {
    {ID_mRefMinGap, ID_mlRefMinGapAsLine, GapKind::Smallest, GapDirection::Nearest},
    {ID_mRefMaxGap, ID_mlRefMaxGapAsLine, GapKind::Largest, GapDirection::Nearest},
    {ID_mRefMeanGap, ID_mlRefMeanGapAsLine, GapKind::Mean, GapDirection::Nearest},
    {ID_mRefMinGapV, ID_mlRefMinGapVAsLine, GapKind::Smallest, GapDirection::Vertical},
    {ID_mRefMaxGapV, ID_mlRefMaxGapVAsLine, GapKind::Largest, GapDirection::Vertical},
    {ID_mRefMeanGapV, ID_mlRefMeanGapVAsLine, GapKind::Mean, GapDirection::Vertical},
    {ID_mRefMinGapH, ID_mlRefMinGapHAsLine, GapKind::Smallest, GapDirection::Horizontal},
    {ID_mRefMaxGapH, ID_mlRefMaxGapHAsLine, GapKind::Largest, GapDirection::Horizontal},
    {ID_mRefMeanGapH, ID_mlRefMeanGapHAsLine, GapKind::Mean, GapDirection::Horizontal},
};

// The family is a property of the whole collection, so one test covers all its features. Regions
// and other kinds fail with E_FAIL.
void RequireLines(const CHxFeaturesImpl& features)
{
    Require(features.Data().FamilyType() == hxftEmptyLines, E_FAIL,
            "This measurement can only be made with lines.");
}

// Needs a collection with at least one feature. The outline refers to the points in the collection
// and is valid only as long as those are.
Outline FirstOutline(const CHxFeaturesImpl& features, Units units)
{
    return {features.Points(units).FeaturePoints(0), features.Data().GetClosure()};
}

/// `measure(feature, reference)` for each feature, against the first of the reference. Where either
/// has no points the result stays empty.
template <class Result, class Measure>
std::vector<Result> AgainstFirst(const ReferencePair& pair, Units units, Measure measure)
{
    const Outline reference = FirstOutline(pair.reference, units);
    const PointStore& store = pair.measured.Points(units);
    std::vector<Result> results(pair.measured.Data().Count());
    for (int32_t index = 0; index < std::ssize(results); ++index) {
        const Outline feature{store.FeaturePoints(index), pair.measured.Data().GetClosure()};
        // The separation functions need a point on both sides, so they are not called for an empty
        // feature. Its entry keeps its place, and the later results stay in line with their
        // features.
        if (!feature.points.empty() && !reference.points.empty())
            results[index] = measure(feature, reference);
    }
    return results;
}

/// The features of the reference are used in turn, over and over.
Separations PositionSeparations(const ReferencePair& pair, Units units)
{
    const PointStore& measured = pair.measured.Points(units);
    const PointStore& reference = pair.reference.Points(units);
    Separations separations(pair.measured.Data().Count());
    for (int32_t index = 0; index < std::ssize(separations); ++index) {
        // With 3 reference features, the measured features 0 to 4 go with 0, 1, 2, 0 and 1. A
        // count of 0 would divide by zero, hence the need for a reference with features.
        const int32_t partner = index % pair.reference.Data().Count();
        if (measured.FeaturePoints(index).empty() || reference.FeaturePoints(partner).empty())
            continue;
        separations[index] = SeparationOfPoints(measured.FeaturePositions()[index],
                                                reference.FeaturePositions()[partner]);
    }
    return separations;
}

// Either identifier of a row finds it: ID_mRefMaxGapV and ID_mlRefMaxGapVAsLine both give Largest
// and Vertical. An identifier in no row is E_FAIL.
const GapMeasurement& GapWithId(hxMeasurementIDs id)
{
    const auto gap = std::ranges::find_if(kGaps, [id](const GapMeasurement& each) {
        return id == each.asNumber || id == each.asLine;
    });
    Require(gap != std::end(kGaps), E_FAIL);
    return *gap;
}

/// A number and the line that shows it differ only in their units.
Separations Measure(const ReferencePair& pair, hxMeasurementIDs id, Units units)
{
    // Adapts the functions that take bare points, for which it does not matter whether the outline
    // is closed.
    const auto ofPoints = [&](auto measure) {
        return AgainstFirst<std::optional<Separation>>(
            pair, units,
            [&](const Outline& a, const Outline& b) { return measure(a.points, b.points); });
    };
    switch (id) {
    case ID_mRefDistance:
    case ID_mlRefDistanceAsLine:
        return PositionSeparations(pair, units);
    case ID_mRefMinDistance:
    case ID_mlRefMinDistanceAsLine:
        return AgainstFirst<std::optional<Separation>>(pair, units, SmallestSeparation);
    case ID_mRefMaxDistance:
    case ID_mlRefMaxDistanceAsLine:
        return ofPoints(LargestSeparation);
    case ID_mRefPerpDistance:
    case ID_mlRefPerpDistanceAsLine:
        // Only the reference has to be a line, since its two ends define the direction; the
        // measured features may be of another kind.
        RequireLines(pair.reference);
        return ofPoints(PerpendicularSeparation);
    default:
        RequireLines(pair.measured);
        RequireLines(pair.reference);
        // The row is looked up once, when the lambda is made, so an unknown identifier fails even
        // if there are no features to measure. The captured reference points into the constant
        // table and stays valid.
        return ofPoints([&gap = GapWithId(id)](PointSpan feature, PointSpan reference) {
            return PolylineGap(feature, reference, gap.kind, gap.direction);
        });
    }
}

std::vector<Polyline> Arcs(const ReferencePair& pair)
{
    RequireLines(pair.measured);
    RequireLines(pair.reference);
    // The arc runs from the ends of the reference to the ends of the measured line, although the
    // measured one is the first parameter. Where no arc can be made the line has no points, and
    // the feature keeps its index.
    return AgainstFirst<Polyline>(pair, Units::Pixels, [](const Outline& to, const Outline& from) {
        return ArcBetweenLines(from.points.front(), from.points.back(), to.points.front(),
                               to.points.back())
            .value_or(Arc())
            .points;
    });
}

/// The direction of the minor axis of the first region.
double AngleAcrossRegion(const CHxFeaturesData& regions)
{
    // The ellipse gives its angle in radians, which become degrees before the quarter turn: an
    // angle of 30 degrees gives 90 - 30 = 60, and one of 0 gives 90.
    return 90 - EquivalentEllipse(MomentsOf(RegionRows(regions, 0))).radians / kRadiansPerDegree;
}

DistanceLines IncrementalLines(const ReferencePair& pair, const DistanceLineSettings& settings)
{
    // Has to come before FirstOutline, which asks for feature 0 without looking at the count. The
    // reference needs no such test here.
    Require(pair.measured.Data().Count() > 0, E_INVALIDARG, "There is no feature to measure.");
    const Outline feature = FirstOutline(pair.measured, Units::Pixels);
    const Outline reference = FirstOutline(pair.reference, Units::Pixels);
    if (feature.points.empty() || reference.points.empty())
        return {};

    // Taken first, since the outlines need not outlast a call to the host.
    const Separation shortest = SmallestSeparation(feature, reference);
    DistanceLines lines;
    // The distance map is chosen before the test for the same region, so it is also used when a
    // region is measured against itself.
    if (settings.method == hxrbDistMap) {
        lines = DistanceMapLines(feature, reference, settings.stepSize,
                                 pair.measured.ControllingUnknown());
    } else if (IsSameRegion(feature, reference)) {
        // Both outlines are the same region in this branch, so the angle may be taken from either.
        const double degrees =
            settings.autoAngle ? AngleAcrossRegion(pair.reference.Data()) : settings.angle;
        // When these lines are doubled below, they are read from a temporary copy, because
        // appending to a vector can move the elements that are being read.
        lines = LinesAcrossRegion(feature.points, degrees, settings.stepSize);
        // The way back, from the region to itself, is the same lines again.
        if (settings.method == hxrbShortestBidir)
            std::ranges::copy(DistanceLines(lines), std::back_inserter(lines));
    } else {
        lines = IncrementalDistanceLines(feature, reference, settings);
    }
    // Two outlines with points thus always give at least one line, for instance when the step is
    // too large for any other.
    return lines.empty() ? DistanceLines{shortest} : lines;
}

// Takes plain separations as well as optional ones, since the loop variable converts both. A
// missing separation becomes a line without points, so the line at an index still belongs to the
// feature at that index.
template <class Range>
std::vector<Polyline> AsLines(const Range& separations)
{
    std::vector<Polyline> lines;
    for (const std::optional<Separation> each : separations)
        lines.push_back(each ? Polyline{each->from, each->to} : Polyline());
    return lines;
}

} // namespace

void ComputeReferenceMeasure(const ReferencePair& pair, hxMeasurementIDs id,
                             std::span<double> values)
{
    // The span must have room for one value for each measured feature, as nothing here checks its
    // size.
    std::ranges::transform(Measure(pair, id, Units::Calibrated), values.begin(),
                           [](const auto& each) { return each ? each->distance : NaNValue(); });
}

std::vector<Polyline> ComputeDistancesAndGaps(const ReferencePair& pair, hxMeasurementIDs id,
                                              const DistanceLineSettings& settings)
{
    // The number of these lines follows from the outlines and the settings; only the first
    // measured feature is used, so they do not match the features by index.
    if (id == ID_mlRefIncrDistAsLines)
        return AsLines(IncrementalLines(pair, settings));
    return id == ID_mlRefArcAsLine ? Arcs(pair) : AsLines(Measure(pair, id, Units::Pixels));
}

} // namespace hx::region
