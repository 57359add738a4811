#include "HxRegionLib/geometry/runs.h"

#include <functional>

namespace hx::region {
namespace {

/// Appends runs that come in the order of their starts, and joins those that overlap or touch.
class RunJoiner {
public:
    explicit RunJoiner(std::vector<Run>& out) : out_(out), first_(out.size()) {}

    void Add(Run run)
    {
        if (out_.size() > first_ && run.x0 <= out_.back().x1 + 1)
            out_.back().x1 = std::max(out_.back().x1, run.x1);
        else
            out_.push_back(run);
    }

private:
    std::vector<Run>& out_;
    size_t first_;
};

/// Walks a row by the columns at which it passes from background to foreground or back.
class EdgeCursor {
public:
    static constexpr int32_t kEnd = std::numeric_limits<int32_t>::max();

    explicit EdgeCursor(RunSpan row) : row_(row) {}

    bool IsInside() const { return inside_; }

    int32_t NextEdge() const
    {
        if (next_ == row_.size())
            return kEnd;
        return inside_ ? row_[next_].x1 + 1 : row_[next_].x0;
    }

    /// Passes every edge up to `x`: more than one where runs touch or a point is listed twice.
    void MoveTo(int32_t x)
    {
        while (NextEdge() <= x) {
            next_ += inside_;
            inside_ = !inside_;
        }
    }

private:
    RunSpan row_;
    size_t next_ = 0;
    bool inside_ = false;
};

/// Appends the stretches of pixels for which `keep(inA, inB)` holds.
template <class Rule>
void SweepRuns(RunSpan a, RunSpan b, Rule keep, std::vector<Run>& out)
{
    EdgeCursor inA(a);
    EdgeCursor inB(b);
    bool open = false;
    for (int32_t x; (x = std::min(inA.NextEdge(), inB.NextEdge())) != EdgeCursor::kEnd;) {
        inA.MoveTo(x);
        inB.MoveTo(x);
        if (keep(inA.IsInside(), inB.IsInside()) == open)
            continue;
        if (open)
            out.back().x1 = x - 1;
        else
            out.push_back({x, x});
        open = !open;
    }
}

} // namespace

RunSpan RunsMeeting(RunSpan row, Run columns)
{
    const auto first = std::ranges::lower_bound(row, columns.x0, {}, &Run::x1);
    const auto last = std::ranges::upper_bound(first, row.end(), columns.x1, {}, &Run::x0);
    return {first, last};
}

void ClipRuns(RunSpan row, Run columns, std::vector<Run>& out)
{
    if (columns.x0 > columns.x1)
        return;
    for (const Run run : RunsMeeting(row, columns))
        out.push_back(run.ClippedTo(columns));
}

void UniteRuns(RunSpan a, RunSpan b, std::vector<Run>& out)
{
    RunJoiner joiner(out);
    auto nextB = b.begin();
    for (const Run run : a) {
        while (nextB != b.end() && nextB->x0 < run.x0)
            joiner.Add(*nextB++);
        joiner.Add(run);
    }
    while (nextB != b.end())
        joiner.Add(*nextB++);
}

void SubtractRuns(RunSpan a, RunSpan b, std::vector<Run>& out)
{
    SweepRuns(
        a, b, [](bool inA, bool inB) { return inA && !inB; }, out);
}

void XorRuns(RunSpan a, RunSpan b, std::vector<Run>& out)
{
    SweepRuns(a, b, std::not_equal_to<bool>(), out);
}

bool RunsOverlap(RunSpan a, RunSpan b)
{
    // One row is often a single feature's and the other a whole image's, so search the longer.
    if (a.size() > b.size())
        std::swap(a, b);
    return std::ranges::any_of(a, [b](Run run) { return !RunsMeeting(b, run).empty(); });
}

} // namespace hx::region
