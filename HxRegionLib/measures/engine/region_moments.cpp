#include "HxRegionLib/measures/engine/region_moments.h"

#include "HxRegionLib/features/model/features_data.h"

namespace hx::region {
namespace {

/// Sums of the products of the pixels' offsets from their centroid.
struct CentralMoments {
    double xx;
    double xy;
    double yy;

    /// Dividing last keeps `xy` of a symmetric region exactly 0, so that its angle is exact too.
    explicit CentralMoments(const Moments& m)
        : xx((m.area * m.sumXX - m.sumX * m.sumX) / m.area),
          xy((m.area * m.sumXY - m.sumX * m.sumY) / m.area),
          yy((m.area * m.sumYY - m.sumY * m.sumY) / m.area)
    {
    }

    bool AreCollinear() const
    {
        constexpr double kRounding = 1e-13;
        return xx * yy - xy * xy <= kRounding * xx * yy;
    }
};

/// Counts the steps of the boundary between consecutive rows.
class BoundarySteps {
public:
    explicit BoundarySteps(bool connect8) : connect8_(connect8) {}

    void AddBetween(RunSpan upper, RunSpan lower)
    {
        // Each pass of the loop takes a stretch of columns over which neither row changes.
        int covering = 0;
        bool upperAlone = false;
        for (int32_t x = std::min(NextEdge(upper, kFarLeft), NextEdge(lower, kFarLeft));
             x != kFarRight;) {
            const bool inUpper = Covers(upper, x);
            const int before = std::exchange(covering, inUpper + Covers(lower, x));
            const int32_t end = std::min(NextEdge(upper, x), NextEdge(lower, x));
            // From a pixel of one row to one of the other that meets it only at a corner.
            if (before == 1 && covering == 1 && inUpper != upperAlone)
                ++corners_;
            else
                AddTransition(before, covering);
            if (covering == 1) {
                upperAlone = inUpper;
                level_ += end - x - 1;
            }
            x = end;
        }
    }

    double Length(const PixelCalibration& calibration) const
    {
        const double length = level_ * calibration.Size().x + upright_ * calibration.Size().y +
                              diagonal_ * calibration.DiagonalStep();
        // The outline passes a corner where only a diagonal joins the pixels there and back, but
        // 4-connected pixels are not joined there at all.
        return corners_ == 0 || !connect8_ ? length
                                           : length + 2 * corners_ * calibration.DiagonalStep();
    }

private:
    static constexpr int32_t kFarLeft = std::numeric_limits<int32_t>::min();
    static constexpr int32_t kFarRight = std::numeric_limits<int32_t>::max();

    /// Drops the run that ends before `x`, and tells whether the next one holds that column.
    static bool Covers(RunSpan& row, int32_t x)
    {
        if (!row.empty() && row.front().x1 < x)
            row = row.subspan(1);
        return !row.empty() && row.front().x0 <= x;
    }

    /// The first column after `x` at which the row's first run begins or has ended.
    static int32_t NextEdge(RunSpan row, int32_t x)
    {
        if (row.empty())
            return kFarRight;
        return x < row.front().x0 ? row.front().x0 : row.front().x1 + 1;
    }

    /// From one column to the next, each of which has a pixel in so many of the two rows.
    void AddTransition(int before, int after)
    {
        if (before == 1 && after == 1)
            ++level_;
        else if (before + after == 2)
            ++upright_;
        else if (before + after == 3)
            ++diagonal_;
    }

    bool connect8_;
    double corners_ = 0;
    double level_ = 0;
    double upright_ = 0;
    double diagonal_ = 0;
};

/// The mean area, once the clumps no longer count; 0 when nothing is left.
double TypicalArea(std::span<const double> areas)
{
    constexpr int kMaxRefinements = 10;
    constexpr double kClumpFactor = 1.9;

    double mean = std::numeric_limits<double>::infinity();
    size_t previousCount = areas.size() + 1;
    for (int refinements = 0; refinements <= kMaxRefinements; ++refinements) {
        double sum = 0;
        size_t count = 0;
        for (const double area : areas) {
            if (area < kClumpFactor * mean) {
                sum += area;
                ++count;
            }
        }
        if (count == 0)
            return 0;
        mean = sum / static_cast<double>(count);
        if (std::exchange(previousCount, count) <= count)
            break;
    }
    return mean;
}

} // namespace

RunRows RegionRows(const CHxFeaturesData& regions, int32_t index)
{
    if (regions.IsUnion())
        return regions.GetScanList().FeatureRows(index);
    const CHxScanList& pixels = regions.SubFeature(index).GetScanList(regions.Connect8());
    return pixels.IsEmpty() ? RunRows() : pixels.Rows();
}

Moments MomentsOf(const RunRows& region)
{
    Moments moments{.box = region.Bounds()};
    region.ForEachRun([&](Run run, int32_t y) { moments.Add(run, y); });
    return moments;
}

EllipseAxes EquivalentEllipse(const Moments& moments, const PixelCalibration& calibration)
{
    constexpr double kFourOverPi = 1.27324;
    if (moments.area * calibration.PixelArea() == 0)
        return {};

    // These are the moments of the region drawn with square pixels of the same area.
    const CentralMoments central(moments);
    const double stretch = calibration.Size().x / calibration.Size().y;
    const double xx = central.xx * stretch * kFourOverPi;
    const double xy = central.xy * kFourOverPi;
    const double yy = central.yy / stretch * kFourOverPi;
    const double sum = xx + yy;
    const double spread = std::sqrt((xx - yy) * (xx - yy) + 4 * xy * xy);

    // Only a region whose moments are the same in every direction has no axis; the sums round off
    // the rest of an exact 0.
    constexpr double kRounding = 1e-12;
    const bool hasNoAxis = std::abs(xy) <= kRounding * sum && std::abs(xx - yy) <= kRounding * sum;
    const double radians = hasNoAxis ? 0 : std::atan2(2 * xy, xx - yy) / 2;
    const double unit = calibration.LinearScale();
    if (central.AreCollinear()) {
        // An ellipse without width has no such moments; take four standard deviations.
        const double variance = (sum + spread) / (2 * kFourOverPi * moments.area);
        return {std::max(4 * std::sqrt(variance), 1.0) * unit, unit, radians};
    }
    const double norm = 2 * std::sqrt(std::sqrt(xx * yy - xy * xy));
    const double minor = sum > spread ? 2 * std::sqrt((sum - spread) / norm) : 1;
    return {2 * std::sqrt((sum + spread) / norm) * unit, minor * unit, radians};
}

double PixelPerimeter(const RunRows& region, const PixelCalibration& calibration, bool connect8)
{
    BoundarySteps steps(connect8);
    for (int32_t y = region.Bounds().top; y <= region.Bounds().bottom + 1; ++y)
        steps.AddBetween(region.Row(y - 1), region.Row(y));
    return steps.Length(calibration);
}

std::vector<double> RelativeSizes(std::span<const double> areas)
{
    constexpr double kLargestSingle = 1.75;

    std::vector<double> sizes(areas.size());
    if (const double typical = TypicalArea(areas); typical > 0) {
        std::ranges::transform(areas, sizes.begin(), [&](double area) {
            const double ratio = area / typical;
            return ratio <= kLargestSingle ? 1 : std::floor(ratio + 0.5);
        });
    }
    return sizes;
}

} // namespace hx::region
