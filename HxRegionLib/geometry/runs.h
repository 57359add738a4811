#pragma once

// Runs of pixels, and the set operations on one row of them.

#include "HxRegionLib/geometry/primitives.h"

namespace hx::region {

/// The pixels x0 to x1 of one row, both included.
struct Run {
    int32_t x0 = 0;
    int32_t x1 = 0;

    bool operator==(const Run&) const = default;

    int32_t Length() const { return x1 - x0 + 1; }
    bool Overlaps(Run other) const { return x0 <= other.x1 && x1 >= other.x0; }
    bool Contains(Run other) const { return x0 <= other.x0 && x1 >= other.x1; }

    /// The common pixels; x0 > x1 when there are none.
    Run ClippedTo(Run other) const { return {std::max(x0, other.x0), std::min(x1, other.x1)}; }
};

/// The runs of one row, left to right.
using RunSpan = std::span<const Run>;

/// The runs of a row that have a pixel in `columns`, uncut.
RunSpan RunsMeeting(RunSpan row, Run columns);

// Each of these appends its result to `out`, left to right.

/// The parts of the runs that lie in `columns`.
void ClipRuns(RunSpan row, Run columns, std::vector<Run>& out);

/// The pixels in either row; runs that overlap or touch become one.
void UniteRuns(RunSpan a, RunSpan b, std::vector<Run>& out);

/// The pixels of `a` that are not in `b`.
void SubtractRuns(RunSpan a, RunSpan b, std::vector<Run>& out);

/// The pixels in exactly one of the rows.
void XorRuns(RunSpan a, RunSpan b, std::vector<Run>& out);

/// Whether the rows have a pixel in common.
bool RunsOverlap(RunSpan a, RunSpan b);

/// A view of consecutive rows of runs: a whole scan list, or one of its features. It is valid until
/// that list changes.
class RunRows {
public:
    RunRows() = default;

    /// `rowStarts` holds, for each row of `bounds` and one beyond, its first index in `runs`.
    RunRows(const CHxRect& bounds, const uint32_t* rowStarts, const Run* runs)
        : bounds_(bounds), rowStarts_(rowStarts), runs_(runs)
    {
    }

    const CHxRect& Bounds() const { return bounds_; }
    bool IsEmpty() const { return Runs().empty(); }

    /// Any row may be asked for; those outside the bounds have no runs.
    RunSpan Row(int32_t y) const
    {
        if (y < bounds_.top || y > bounds_.bottom)
            return {};
        const uint32_t* start = rowStarts_ + (y - bounds_.top);
        return {runs_ + start[0], runs_ + start[1]};
    }

    /// All runs, top row first.
    RunSpan Runs() const
    {
        if (!rowStarts_)
            return {};
        return {runs_ + rowStarts_[0], runs_ + rowStarts_[bounds_.Height()]};
    }

    /// Calls `visit(run, y)` for every run, top row first and left to right.
    template <class Visitor>
    void ForEachRun(Visitor&& visit) const
    {
        for (int32_t y = bounds_.top; y <= bounds_.bottom; ++y) {
            for (const Run run : Row(y))
                visit(run, y);
        }
    }

    /// The same for the runs that have a pixel in `rect`; they are passed uncut.
    template <class Visitor>
    void ForEachRun(const CHxRect& rect, Visitor&& visit) const
    {
        const CHxRect area = bounds_.ClippedTo(rect);
        for (int32_t y = area.top; y <= area.bottom; ++y) {
            for (const Run run : RunsMeeting(Row(y), {rect.left, rect.right}))
                visit(run, y);
        }
    }

private:
    CHxRect bounds_;
    const uint32_t* rowStarts_ = nullptr;
    const Run* runs_ = nullptr;
};

} // namespace hx::region
