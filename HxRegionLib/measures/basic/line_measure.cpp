/*
 * Measures each line of a collection, giving either numbers or new point and line features. The
 * numbers rest on calibrated geometry, apart from the uncalibrated length, while the features are
 * built from pixel points. Small helpers turn one line into one value, ForEachLine runs a helper
 * over the collection, and the class at the end picks the helper by measurement id. Ids that it
 * does not handle go on to the base class.
 */
#include "HxRegionLib/features/lines.h"
#include "HxRegionLib/geometry/polyline.h"
#include "HxRegionLib/geometry/rotation.h"
#include "HxRegionLib/geometry/segment.h"
#include "HxRegionLib/measures/basic/best_fit.h"
#include "HxRegionLib/measures/basic/coordinates.h"
#include "HxRegionLib/measures/classes.h"
#include "HxRegionLib/measures/features_measure.h"
#include "HxRegionLib/measures/result_features.h"
#include "interfaces/HxRegionLib/measure_classes.types.h"

namespace hx::region {
namespace {

CHxPointF StartOf(PointSpan line)
{
    // An empty line has no front(), so the origin stands in. EndOf does the same, which gives an
    // empty line a chord of length 0.
    return line.empty() ? CHxPointF{} : line.front();
}

CHxPointF EndOf(PointSpan line)
{
    return line.empty() ? CHxPointF{} : line.back();
}

Polyline ChordOf(PointSpan line)
{
    return {StartOf(line), EndOf(line)};
}

double LengthOf(PointSpan line)
{
    return PolylineLength(line, Closure::Open);
}

double SegmentCountOf(PointSpan line)
{
    // Four points make 3 segments. Without the test, size() - 1 on an empty line would wrap round
    // to a huge unsigned number.
    return line.empty() ? 0 : static_cast<double>(line.size() - 1);
}

double ChordLengthOf(PointSpan line)
{
    return PointDistance(StartOf(line), EndOf(line));
}

double ChordRatioOf(PointSpan line)
{
    const double length = LengthOf(line);
    // A path of 3 right and 4 up has length 7 and chord 5, so the ratio is 5 / 7, about 0.71. A
    // line whose points all coincide would divide by zero and gets 0 instead.
    return length == 0 ? 0 : ChordLengthOf(line) / length;
}

/// `valueOf(points)` for each line.
template <class ValueOf>
auto ForEachLine(const CHxLines& lines, Units units, ValueOf valueOf)
{
    const PointStore& store = lines.Points(units);
    std::vector<decltype(valueOf(PointSpan()))> values(lines.Data().Count());
    for (int32_t index = 0; index < std::ssize(values); ++index)
        values[index] = valueOf(store.FeaturePoints(index));
    return values;
}

/// -1 for an axis that the calibration reverses. Angles keep the sense that they have on the
/// screen.
Scale AxisSigns(const CHxLines& lines)
{
    const Scale scale = lines.PixelScale(Units::Calibrated);
    return {scale.x > 0 ? 1.0 : -1.0, scale.y > 0 ? 1.0 : -1.0};
}

std::vector<double> ComputeAngles(const CHxLines& lines)
{
    return ForEachLine(lines, Units::Calibrated, [signs = AxisSigns(lines)](PointSpan line) {
        // A closed line has no direction and gets 0. An empty one ends here too, because both its
        // ends are the origin, so front() and back() below have a point to return.
        if (StartOf(line) == EndOf(line))
            return 0.0;
        return NormalizeDegrees(SegmentAngleDegrees(line.front(), line.back(), signs));
    });
}

ArcGeometry Calibrated(ArcGeometry arc, const api::SpatialCalib& calibration)
{
    if (!calibration)
        return arc;
    // The radius is converted as a horizontal spoke: centre (10, 10) and radius 5 give the points
    // (10, 10) and (15, 10), and the distance between the converted points is the new radius.
    // Where the axes are scaled differently, the radius therefore follows the horizontal one.
    const CHxPointF spoke[] = {arc.centre, arc.centre + ToFloat(CHxPointD{arc.radius, 0})};
    const std::vector<CHxPointF> converted = CalibratedPoints(spoke, calibration);
    arc.centre = converted[0];
    arc.radius = PointDistance(converted[0], converted[1]);
    return arc;
}

std::vector<std::optional<ArcGeometry>> ComputeBestFitArcs(const CHxLines& lines)
{
    // When the collection carries its own arc data, nothing is fitted and the result has that one
    // entry.
    if (const ArcGeometry* known = lines.BestFitArcData())
        return {Calibrated(*known, lines.GetSpatialCalibration())};

    const Scale signs = AxisSigns(lines);
    const PointStore& store = lines.Points(Units::Calibrated);
    std::vector<std::optional<ArcGeometry>> arcs(lines.Data().Count());
    for (int32_t index = 0; index < std::ssize(arcs); ++index) {
        arcs[index] = ArcAlong(store.FeaturePoints(index), store.FeatureCircles()[index])
                          .value_or(Arc())
                          .geometry;
        // Reversing one axis mirrors the arc, so the sweep changes sign: 1 * -1 = -1. Reversing
        // both is a half turn, -1 * -1 = 1, and keeps it.
        if (arcs[index])
            arcs[index]->sweepDegrees *= signs.x * signs.y;
    }
    return arcs;
}

class CHxMeasLnBasic final : public tCHxMeasureFeatsOperator<IHxMeasure> {
public:
    CHxMeasLnBasic() : tCHxMeasureOperator(MeasureFamily::Line) {}

private:
    void ComputeNumbers(std::span<double> values) override
    {
        const CHxLines& lines = ParentFeatures<CHxLines>();
        const auto store = [&](const std::vector<double>& numbers) {
            std::ranges::copy(numbers, values.begin());
        };
        const auto each = [&](auto valueOf) {
            return ForEachLine(lines, Units::Calibrated, valueOf);
        };
        const auto positions = [&] { return lines.Points(Units::Calibrated).FeaturePositions(); };
        const auto storeOfArcs = [&](auto valueOf) {
            // A line without an arc reports NaN, since 0 could be taken for a real coordinate or
            // angle.
            std::ranges::transform(ComputeBestFitArcs(lines), values.begin(), [&](const auto& arc) {
                return arc ? valueOf(*arc) : NaNValue();
            });
        };

        switch (Id()) {
        case ID_mLnLength:
            return store(each(LengthOf));
        case ID_mLnLengthUncalib:
            return store(ForEachLine(lines, Units::Pixels, LengthOf));
        case ID_mLnAngle:
            return store(ComputeAngles(lines));
        case ID_mLnSegmentCount:
            return store(each(SegmentCountOf));
        case ID_mLnChordLength:
            return store(each(ChordLengthOf));
        case ID_mLnChordRatio:
            return store(each(ChordRatioOf));
        case ID_mLnStartX:
        case ID_mLnStartY:
        case ID_maLnStartXY:
            // The start, end and position cases depend on their X, Y and XY ids being consecutive:
            // the distance from the X id, 0, 1 or 2, selects the coordinates. For XY, values needs
            // two places for each line.
            return StoreCoordinates(each(StartOf), CoordinatesOf(Id(), ID_mLnStartX), values);
        case ID_mLnEndX:
        case ID_mLnEndY:
        case ID_maLnEndXY:
            return StoreCoordinates(each(EndOf), CoordinatesOf(Id(), ID_mLnEndX), values);
        case ID_mLnPositionX:
        case ID_mLnPositionY:
        case ID_maLnPositionXY:
            return StoreCoordinates(positions(), CoordinatesOf(Id(), ID_mLnPositionX), values);
        case ID_mLnBestFitArcCenterX:
            return storeOfArcs([](const ArcGeometry& arc) { return arc.centre.x; });
        case ID_mLnBestFitArcCenterY:
            return storeOfArcs([](const ArcGeometry& arc) { return arc.centre.y; });
        case ID_mLnBestFitArcRadius:
            return storeOfArcs([](const ArcGeometry& arc) { return arc.radius; });
        case ID_mLnBestFitArcAngle:
            return storeOfArcs([](const ArcGeometry& arc) { return arc.sweepDegrees; });
        default:
            return CHxMeasureFeatsBase::ComputeNumbers(values);
        }
    }

    void ComputeFeatures(const api::Features& result) override
    {
        const CHxLines& lines = ParentFeatures<CHxLines>();
        switch (Id()) {
        case ID_mpLnStartAsPoint:
            return StoreResultPoints(result, ForEachLine(lines, Units::Pixels, StartOf));
        case ID_mpLnEndAsPoint:
            return StoreResultPoints(result, ForEachLine(lines, Units::Pixels, EndOf));
        case ID_mpLnPositionAsPoint:
            return StoreResultPoints(result, lines.Points(Units::Pixels).FeaturePositions());
        case ID_mlLnChordAsLine:
            // An empty line still yields a chord, with both points at the origin, so the results
            // stay in step with the lines.
            return StoreResultOutlines(result, ForEachLine(lines, Units::Pixels, ChordOf));
        default:
            return CHxMeasureFeatsBase::ComputeFeatures(result);
        }
    }
};

} // namespace

const HXU::ClassEntry kMeasLnBasicClass{CLSID_HxMeasLnBasic, u"HxRegionLib.HxMeasLnBasic",
                                        Allocate<CHxMeasLnBasic>};

} // namespace hx::region
