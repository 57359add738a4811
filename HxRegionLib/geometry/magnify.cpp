#include "HxRegionLib/geometry/magnify.h"

#include "HxRegionLib/geometry/feature_selection.h"

namespace hx::region {
namespace {

/// Scales intervals along one axis. A pixel of an 8-connected list becomes its whole block, so
/// that corners still touch; one of a 4-connected list becomes the centre of its block.
class AxisMap {
public:
    AxisMap(double factor, bool connect8)
        : factor_(factor),
          firstOffset_(connect8 ? 0 : std::floor((factor - 1) / 2)),
          lastOffset_(connect8 ? std::floor(factor) - 1 : firstOffset_)
    {
    }

    int32_t First(int32_t v) const { return Map(v, firstOffset_); }
    int32_t Last(int32_t v) const { return Map(v, lastOffset_); }

private:
    int32_t Map(int32_t v, double offset) const
    {
        return Saturate(std::floor(v * factor_ + 0.5) + offset);
    }

    double factor_;
    double firstOffset_;
    double lastOffset_;
};

CHxScanList ScaleColumns(const CHxScanList& list, const AxisMap& columns)
{
    const CHxRect& bounds = list.Bounds();
    ScanListBuilder builder(
        {columns.First(bounds.left), bounds.top, columns.Last(bounds.right), bounds.bottom},
        list.Connect8());
    for (int32_t y = bounds.top; y <= bounds.bottom; ++y) {
        for (const Run run : list.Row(y))
            builder.Add(Run{columns.First(run.x0), columns.Last(run.x1)});
        builder.EndRow();
    }
    return std::move(builder).FinishAs(ScanListType::ScanList);
}

/// Where the ends of `row[i]` would lie in the row `other`. A run with nothing there shrinks
/// towards its middle; a contact at a corner holds that end in place.
Run TargetEnds(RunSpan row, size_t i, RunSpan other, bool connect8)
{
    const Run run = row[i];
    const int32_t reach = connect8 ? 1 : 0;
    const RunSpan joined = RunsMeeting(other, {run.x0 - reach, run.x1 + reach});
    const int32_t middle = (run.x0 + run.x1) / 2;
    Run target{middle, middle};
    if (joined.empty())
        return target;

    if (joined.front().x1 < run.x0)
        target.x0 = run.x0;
    else if (joined.front().x0 <= run.x1)
        target.x0 = i == 0 ? joined.front().x0 : std::max(joined.front().x0, row[i - 1].x0 + 1);

    if (joined.back().x0 > run.x1)
        target.x1 = run.x1;
    else if (i + 1 == row.size())
        target.x1 = joined.back().x1;
    else
        target.x1 = std::min(joined.back().x1, row[i + 1].x0 - 1);
    return target;
}

/// The runs of `row` with their ends moved by the fraction `t` towards those of `other`.
std::vector<Run> InterpolateRowRuns(RunSpan row, RunSpan other, double t, bool connect8)
{
    std::vector<Run> moved(row.size());
    for (size_t i = 0; i < row.size(); ++i) {
        const Run target = TargetEnds(row, i, other, connect8);
        moved[i] = {row[i].x0 + RoundHalfUp((target.x0 - row[i].x0) * t),
                    row[i].x1 + RoundHalfUp((target.x1 - row[i].x1) * t)};
    }
    return moved;
}

/// Appends the row that lies `fraction` of the way from source row `y` to the one above.
void AppendRowBetween(const CHxScanList& source, int32_t y, double fraction, double factor,
                      std::vector<Run>& out)
{
    RunSpan nearer = source.Row(y);
    RunSpan farther = source.Row(y - 1);
    if (fraction > 0.5) {
        std::swap(nearer, farther);
        fraction = 1 - fraction;
    }
    // Neighbours that grow towards the same run meet, and uniting makes them one.
    if (fraction <= 0.25 / factor)
        UniteRuns(nearer, {}, out);
    else
        UniteRuns(InterpolateRowRuns(nearer, farther, fraction, source.Connect8()), {}, out);
}

} // namespace

CHxScanList MagnifyScanList(const CHxScanList& source, Scale factors, const FeatureFlags& drop)
{
    Require(factors.x >= 1 && factors.y >= 1, E_INVALIDARG, "The factors must be at least 1.");
    CHxScanList kept = source;
    const bool dropsFeatures = std::ranges::find(drop, true) != drop.end();
    if (dropsFeatures)
        RemoveFeatures(kept, drop);
    if (kept.IsEmpty() || (factors.x == 1 && factors.y == 1))
        return kept;

    const bool connect8 = source.Connect8();
    const AxisMap columns(factors.x, connect8);
    const AxisMap rows(factors.y, connect8);
    const CHxRect& from = source.Bounds();
    const CHxRect to{columns.First(from.left), rows.First(from.top), columns.Last(from.right),
                     rows.Last(from.bottom)};
    ScanListBuilder builder(to, connect8, ScanListBuilder::RowOrder::BottomUp);

    const CHxScanList widened = ScaleColumns(kept, columns);
    const double step = 1 / factors.y;
    for (int64_t row = 0; row < to.Height(); ++row) {
        const double position = static_cast<double>(row) * step;
        const int32_t y = from.bottom - Truncate(position);
        const double fraction = y < from.top ? 0 : position - std::floor(position);
        AppendRowBetween(widened, std::max(y, from.top), fraction, factors.y, builder.Runs());
        builder.EndRow();
    }
    if (dropsFeatures)
        return std::move(builder).Finish();

    CHxScanList result = std::move(builder).FinishAs(source.ShapeType());
    // Interpolation rounds off the top of a box.
    if (source.ShapeType() == ScanListType::Box)
        result.NormalizeKeepingBounds();
    return result;
}

} // namespace hx::region
