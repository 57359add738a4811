#include "HxRegionLib/geometry/magnify.h"

#include "HxRegionLib/geometry/feature_selection.h"

namespace hx::region {
namespace {

/// Scales intervals along one axis. A reduced pixel stood for the block of pixels whose centres
/// fell into its cell, whichever the connectivity, and becomes that block again; anything less
/// would shrink every region by nearly a cell.
class AxisMap {
public:
    explicit AxisMap(double factor) : factor_(factor) {}

    int32_t First(int32_t v) const { return BlockStart(v); }
    int32_t Last(int32_t v) const { return Saturate(double(BlockStart(int64_t{v} + 1)) - 1); }

    /// Where a row of the image lies among the reduced rows, which are at the middles of their
    /// blocks.
    double SourcePosition(int64_t v) const
    {
        return (static_cast<double>(v) + 0.5) / factor_ - 0.5;
    }

private:
    /// The first pixel whose centre lies in the cell.
    int32_t BlockStart(int64_t v) const
    {
        return Saturate(std::ceil(static_cast<double>(v) * factor_ - 0.5));
    }

    double factor_;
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

/// Where the ends of `row[i]` would lie in the row `other`. A run with nothing there keeps its
/// ends, as what it was cut from ends halfway to that row as likely above as below.
Run TargetEnds(RunSpan row, size_t i, RunSpan other, bool connect8)
{
    const Run run = row[i];
    const int32_t reach = connect8 ? 1 : 0;
    const RunSpan joined = RunsMeeting(other, {run.x0 - reach, run.x1 + reach});
    if (joined.empty())
        return run;

    // A run that only touches the end of this one at a corner holds that end in place.
    const auto overlaps = [&](Run other) { return other.x0 <= run.x1 && other.x1 >= run.x0; };
    Run target = run;
    if (const Run first = joined.front(); overlaps(first))
        target.x0 = i == 0 ? first.x0 : std::max(first.x0, row[i - 1].x0 + 1);
    if (const Run last = joined.back(); overlaps(last))
        target.x1 = i + 1 == row.size() ? last.x1 : std::min(last.x1, row[i + 1].x0 - 1);
    return target;
}

/// The share `t` of a move, rounded alike either way so that left and right ends move alike.
int32_t ShareOf(int32_t distance, double t)
{
    return distance < 0 ? -RoundHalfUp(-distance * t) : RoundHalfUp(distance * t);
}

/// The runs of `row` with their ends moved by the fraction `t` towards those of `other`.
std::vector<Run> InterpolateRowRuns(RunSpan row, RunSpan other, double t, bool connect8)
{
    std::vector<Run> moved(row.size());
    for (size_t i = 0; i < row.size(); ++i) {
        const Run target = TargetEnds(row, i, other, connect8);
        moved[i] = {row[i].x0 + ShareOf(target.x0 - row[i].x0, t),
                    row[i].x1 + ShareOf(target.x1 - row[i].x1, t)};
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
    const AxisMap columns(factors.x);
    const AxisMap rows(factors.y);
    const CHxRect& from = source.Bounds();
    const CHxRect to{columns.First(from.left), rows.First(from.top), columns.Last(from.right),
                     rows.Last(from.bottom)};
    ScanListBuilder builder(to, connect8, ScanListBuilder::RowOrder::BottomUp);

    const CHxScanList widened = ScaleColumns(kept, columns);
    for (int64_t y = to.bottom; y >= to.top; --y) {
        // Beyond the middles of the first and the last block, the rows are those blocks' own.
        const double position =
            std::clamp(rows.SourcePosition(y), double(from.top), double(from.bottom));
        const double below = std::ceil(position);
        AppendRowBetween(widened, Truncate(below), below - position, factors.y, builder.Runs());
        builder.EndRow();
    }
    if (dropsFeatures)
        return std::move(builder).Finish();

    // Every row of a box has its whole width, so it stays one.
    return std::move(builder).FinishAs(source.ShapeType());
}

} // namespace hx::region
