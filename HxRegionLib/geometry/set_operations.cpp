#include "HxRegionLib/geometry/set_operations.h"

#include <numeric>

namespace hx::region {
namespace {

/// A list without runs has bounds too, but they say nothing about where its pixels are.
CHxRect BoundsOfRuns(const CHxScanList& list)
{
    return list.IsEmpty() ? CHxRect{} : list.Bounds();
}

CHxRect JointBounds(const CHxScanList& a, const CHxScanList& b)
{
    CHxRect bounds = BoundsOfRuns(a);
    bounds.UnionWith(BoundsOfRuns(b));
    return bounds;
}

size_t JointRuns(const CHxScanList& a, const CHxScanList& b)
{
    return a.Runs().size() + b.Runs().size();
}

/// A list whose row y is what `appendRow(y, runs)` appends.
template <class AppendRow>
CHxScanList BuildRows(const CHxRect& bounds, bool connect8, size_t likelyRuns, AppendRow appendRow)
{
    if (bounds.IsEmpty())
        return CHxScanList::Empty(connect8);
    ScanListBuilder builder(bounds, connect8);
    builder.Runs().reserve(likelyRuns);
    for (int32_t y = bounds.top; y <= bounds.bottom; ++y) {
        appendRow(y, builder.Runs());
        builder.EndRow();
    }
    return std::move(builder).FinishAs(ScanListType::ScanList);
}

Run Extent(RunSpan row)
{
    return {row.front().x0, row.back().x1};
}

/// Cuts the list to `bounds`, which become its bounds. Returns whether pixels or rows were lost.
bool CutTo(CHxScanList& list, const CHxRect& bounds)
{
    const bool losesRows = bounds.top > list.Bounds().top || bounds.bottom < list.Bounds().bottom;
    const uint64_t areaBefore = list.TotalArea();
    const auto clip = [&](int32_t y, auto& out) {
        ClipRuns(list.Row(y), {bounds.left, bounds.right}, out);
    };
    list = BuildRows(bounds, list.Connect8(), list.Runs().size(), clip);
    return losesRows || list.TotalArea() != areaBefore;
}

int64_t PixelsInColumns(RunSpan row, Run columns)
{
    int64_t count = 0;
    for (const Run run : RunsMeeting(row, columns))
        count += run.ClippedTo(columns).Length();
    return count;
}

/// Merges the runs that many operands have in one row.
class RowMerger {
public:
    explicit RowMerger(std::span<const MergeOperand> operands) : operands_(operands) {}

    void Add(RunSpan row, uint32_t operand)
    {
        for (const Run run : row)
            pieces_.push_back({run, operand});
    }

    /// Appends the merged row and starts a new one.
    void Flush(std::vector<Run>& out)
    {
        const auto start = [](const Piece& piece) { return piece.run.x0; };
        if (!std::ranges::is_sorted(pieces_, {}, start))
            std::ranges::sort(pieces_, {}, start);

        // Only runs that overlap or touch can affect each other.
        for (auto first = pieces_.begin(); first != pieces_.end();) {
            Run extent = first->run;
            auto last = first + 1;
            for (; last != pieces_.end() && last->run.x0 <= extent.x1 + 1; ++last)
                extent.x1 = std::max(extent.x1, last->run.x1);
            if (DependsOnOrder({first, last}))
                MergeInOrder({first, last}, out);
            else
                out.push_back(extent);
            first = last;
        }
        pieces_.clear();
    }

private:
    struct Piece {
        Run run;
        uint32_t operand;
    };

    bool DependsOnOrder(std::span<const Piece> group) const
    {
        const auto isExclusive = [&](const Piece& p) { return operands_[p.operand].exclusive; };
        return group.size() > 1 && std::ranges::any_of(group, isExclusive);
    }

    void MergeInOrder(std::span<Piece> group, std::vector<Run>& out)
    {
        std::ranges::sort(group, {}, [](const Piece& p) { return std::pair(p.operand, p.run.x0); });
        edges_.clear();
        for (const Piece& piece : group) {
            if (operands_[piece.operand].exclusive) {
                ToggleEdge(piece.run.x0);
                ToggleEdge(piece.run.x1 + 1);
            } else {
                Fill(piece.run);
            }
        }
        for (size_t i = 0; i < edges_.size(); i += 2)
            out.push_back({edges_[i], edges_[i + 1] - 1});
    }

    void ToggleEdge(int32_t x)
    {
        const auto place = std::ranges::lower_bound(edges_, x);
        if (place != edges_.end() && *place == x)
            edges_.erase(place);
        else
            edges_.insert(place, x);
    }

    void Fill(Run run)
    {
        const auto first = std::ranges::lower_bound(edges_, run.x0);
        const auto last = std::ranges::upper_bound(edges_, run.x1 + 1);
        const bool startsOutside = (first - edges_.begin()) % 2 == 0;
        const bool endsOutside = (last - edges_.begin()) % 2 == 0;
        auto place = edges_.erase(first, last);
        if (endsOutside)
            place = edges_.insert(place, run.x1 + 1);
        if (startsOutside)
            edges_.insert(place, run.x0);
    }

    std::span<const MergeOperand> operands_;
    std::vector<Piece> pieces_;
    std::vector<int32_t> edges_; ///< The columns at which the result turns on, off, on, ...
};

/// The operands that reach the current row, ordered by their left bounds, so that their runs come
/// in order unless their boxes overlap.
class ActiveOperands {
public:
    struct Entry {
        RunRows rows;
        uint32_t operand;
    };

    explicit ActiveOperands(std::span<const MergeOperand> operands)
    {
        waiting_.reserve(operands.size());
        for (uint32_t i = 0; i < operands.size(); ++i) {
            if (!operands[i].list->IsEmpty())
                waiting_.push_back({operands[i].list->Rows(), i});
        }
        std::ranges::sort(waiting_, std::greater<>(), [](const Entry& entry) {
            return std::pair(entry.rows.Bounds().top, entry.rows.Bounds().left);
        });
    }

    /// Call it for every row in turn, top row first.
    std::span<const Entry> AtRow(int32_t y)
    {
        std::erase_if(active_, [y](const Entry& entry) { return entry.rows.Bounds().bottom < y; });
        const size_t carriedOver = active_.size();
        for (; !waiting_.empty() && waiting_.back().rows.Bounds().top == y; waiting_.pop_back())
            active_.push_back(waiting_.back());
        std::ranges::inplace_merge(active_, active_.begin() + carriedOver, {},
                                   [](const Entry& entry) { return entry.rows.Bounds().left; });
        return active_;
    }

private:
    std::vector<Entry> waiting_; ///< The next to start is last.
    std::vector<Entry> active_;
};

} // namespace

void Combine(CHxScanList& list, const CHxScanList& other)
{
    const auto unite = [&](int32_t y, auto& out) { UniteRuns(list.Row(y), other.Row(y), out); };
    list = BuildRows(JointBounds(list, other), list.Connect8(), JointRuns(list, other), unite);
    list.SetShapeType(ScanListType::ScanList);
}

bool MaskOff(CHxScanList& list, const CHxScanList& other)
{
    if (!BoundsOfRuns(list).Meets(BoundsOfRuns(other)))
        return false;

    bool reached = false;
    const auto subtract = [&](int32_t y, std::vector<Run>& out) {
        const RunSpan row = list.Row(y);
        const RunSpan mask = other.Row(y);
        if (row.empty() || mask.empty() || !Extent(row).Overlaps(Extent(mask))) {
            out.insert(out.end(), row.begin(), row.end());
            return;
        }
        SubtractRuns(row, RunsMeeting(mask, Extent(row)), out);
        reached = true;
    };
    list = BuildRows(list.Bounds(), list.Connect8(), list.Runs().size(), subtract);
    list.Normalize();
    if (reached)
        list.SetShapeType(ScanListType::ScanList);
    return reached;
}

bool XorWith(CHxScanList& list, const CHxScanList& other)
{
    if (other.IsEmpty())
        return false;

    const bool overlapped = Overlaps(list, other);
    const auto exclude = [&](int32_t y, auto& out) { XorRuns(list.Row(y), other.Row(y), out); };
    list = BuildRows(JointBounds(list, other), list.Connect8(), JointRuns(list, other), exclude);
    if (overlapped)
        list.Normalize();
    list.SetShapeType(ScanListType::ScanList);
    return overlapped;
}

CHxScanList MergeScanLists(std::span<const MergeOperand> operands)
{
    if (operands.empty())
        return {};
    const CHxScanList& first = *operands.front().list;
    if (operands.size() == 1)
        return first;

    CHxRect bounds;
    size_t runCount = 0;
    for (const MergeOperand& operand : operands) {
        bounds.UnionWith(BoundsOfRuns(*operand.list));
        runCount += operand.list->Runs().size();
    }

    ActiveOperands active(operands);
    RowMerger merger(operands);
    const auto merge = [&](int32_t y, std::vector<Run>& out) {
        for (const auto& [rows, operand] : active.AtRow(y))
            merger.Add(rows.Row(y), operand);
        merger.Flush(out);
    };
    CHxScanList merged = BuildRows(bounds, first.Connect8(), runCount, merge);
    merged.Normalize();
    merged.SetShapeType(ScanListType::ScanList);
    return merged;
}

bool ClipToRect(CHxScanList& list, const CHxRect& rect)
{
    if (list.IsEmpty() || rect.Contains(list.Bounds()))
        return false;
    const bool changed = CutTo(list, list.Bounds().ClippedTo(rect));
    list.Normalize();
    return changed;
}

bool ClipAndSetBounds(CHxScanList& list, const CHxRect& rect)
{
    if (rect == list.Bounds())
        return false;
    CHxScanList::CheckBounds(rect);
    const bool wasEmpty = list.IsEmpty();
    const bool changed = CutTo(list, rect);
    list.NormalizeKeepingBounds();
    return changed || wasEmpty;
}

bool IsInside(const CHxScanList& list, const CHxScanList& other, int32_t label)
{
    if (!BoundsOfRuns(other).Contains(BoundsOfRuns(list)))
        return false;

    const RunRows rows = list.FeatureRows(label);
    for (int32_t y = rows.Bounds().top; y <= rows.Bounds().bottom; ++y) {
        for (const Run run : rows.Row(y)) {
            const RunSpan around = RunsMeeting(other.Row(y), run);
            if (around.empty() || !around.front().Contains(run))
                return false;
        }
    }
    return true;
}

bool Overlaps(const CHxScanList& list, const CHxScanList& other, int32_t label)
{
    if (!BoundsOfRuns(list).Meets(BoundsOfRuns(other)))
        return false;

    const RunRows rows = list.FeatureRows(label);
    const CHxRect common = rows.Bounds().ClippedTo(other.Bounds());
    for (int32_t y = common.top; y <= common.bottom; ++y) {
        if (RunsOverlap(rows.Row(y), other.Row(y)))
            return true;
    }
    return false;
}

bool HitTestRect(const CHxScanList& list, const CHxRect& rect, int64_t requiredPixels)
{
    const CHxRect area = BoundsOfRuns(list).ClippedTo(rect);
    if (area.IsEmpty())
        return false;

    const auto pixelsInRow = [&](int32_t y) {
        return PixelsInColumns(list.Row(y), {area.left, area.right});
    };
    if (requiredPixels == kQuickHitTest) {
        const int32_t middle = std::midpoint(area.top, area.bottom);
        return pixelsInRow(area.top) > 0 || pixelsInRow(middle) > 0 || pixelsInRow(area.bottom) > 0;
    }

    int64_t missing = std::max<int64_t>(requiredPixels, 1);
    for (int32_t y = area.top; y <= area.bottom && missing > 0; ++y)
        missing -= pixelsInRow(y);
    return missing <= 0;
}

} // namespace hx::region
