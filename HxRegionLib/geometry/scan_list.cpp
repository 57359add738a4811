/*
 * Builds scan lists, keeps their bounds and row starts in step, and derives labels and per-feature
 * tables when they are first needed. The runs of row y go from rowStarts_[y - top] up to the next
 * entry, so code that drops rows must change bounds_ and rowStarts_ together. The factories that
 * make rows go through ScanListBuilder, which checks the bounds first and closes each row with
 * EndRow. Queries by label rely on LabelTable, and through it on Stats and the feature index. A
 * copy takes labels_ along but builds its own cache_.
 */
#include "HxRegionLib/geometry/scan_list.h"

#include "HxRegionLib/geometry/holes.h"

#include <numeric>

namespace hx::region {
namespace {

/// The host's hxheTooFewElements; this folder knows none of its interfaces.
constexpr auto kTooFewValues = static_cast<HRESULT>(0x8C00FE08);

// The argument has 64 bits so that callers can add before they check, as Offset does, without
// wrapping around.
bool IsCoordinate(int64_t value)
{
    return std::abs(value) <= CHxScanList::kMaxCoordinate;
}

void RequireCoordinates(std::initializer_list<int64_t> values)
{
    Require(std::ranges::all_of(values, IsCoordinate), E_INVALIDARG,
            "A coordinate of the region is out of range.");
}

void CheckRowOfSegments(RunSpan row)
{
    int64_t previousEnd = std::numeric_limits<int64_t>::min();
    for (const Run run : row) {
        RequireCoordinates({run.x0, run.x1});
        // Touching segments pass and stay separate: 0 to 2 and 3 to 5 are accepted, 0 to 2 and 2
        // to 5 are not. The limit restarts with each row, so the first segment may begin at any
        // valid column.
        Require(previousEnd < run.x0 && run.x0 <= run.x1, E_INVALIDARG,
                "The segments of a row must run from left to right and must not overlap.");
        previousEnd = run.x1;
    }
}

/// From the first to the last column that has a pixel.
Run ColumnsInUse(const RunRows& rows)
{
    // Needs at least one run; Normalize returns early for a list that has none.
    Run columns = rows.Runs().front();
    for (int32_t y = rows.Bounds().top; y <= rows.Bounds().bottom; ++y) {
        if (const RunSpan row = rows.Row(y); !row.empty())
            columns = {std::min(columns.x0, row.front().x0), std::max(columns.x1, row.back().x1)};
    }
    return columns;
}

/// Box when every row is the one run `columns`.
ScanListType TypeOf(const RunRows& rows, Run columns)
{
    for (int32_t y = rows.Bounds().top; y <= rows.Bounds().bottom; ++y) {
        const RunSpan row = rows.Row(y);
        if (row.size() != 1 || row.front() != columns)
            return ScanListType::ScanList;
    }
    return ScanListType::Box;
}

} // namespace

/// What can be derived again from the runs and labels, and is therefore not copied with them.
struct CHxScanList::Cache {
    std::optional<FeatureStats> stats;
    std::unique_ptr<FeatureIndex> index;
    std::unique_ptr<Holes> holes;
};

void CHxScanList::CheckBounds(const CHxRect& bounds)
{
    Require(!bounds.IsEmpty(), E_INVALIDARG, "The rectangle is empty.");
    RequireCoordinates({bounds.left, bounds.top, bounds.right, bounds.bottom});
    // This comes last because only coordinates known to be in range keep the height within 32
    // bits.
    Require(bounds.Height() <= kMaxRows, E_INVALIDARG, "The region spans too many rows.");
}

// Defined here and not in the header, since destroying `cache_` needs the complete type Cache.
CHxScanList::CHxScanList() = default;
CHxScanList::~CHxScanList() = default;

CHxScanList::CHxScanList(const CHxScanList& other)
    : bounds_(other.bounds_),
      runs_(other.runs_),
      rowStarts_(other.rowStarts_),
      type_(other.type_),
      connect8_(other.connect8_),
      labels_(other.labels_)
{
}

CHxScanList::CHxScanList(CHxScanList&& other) noexcept
{
    // The members start with their defaults, so `other` is left as an empty, 4-connected list.
    Swap(other);
}

CHxScanList& CHxScanList::operator=(const CHxScanList& other)
{
    // If the copy throws, this list is unchanged. The old contents go with the temporary.
    CHxScanList(other).Swap(*this);
    return *this;
}

CHxScanList& CHxScanList::operator=(CHxScanList&& other) noexcept
{
    CHxScanList(std::move(other)).Swap(*this);
    return *this;
}

void CHxScanList::Swap(CHxScanList& other) noexcept
{
    std::swap(bounds_, other.bounds_);
    std::swap(runs_, other.runs_);
    std::swap(rowStarts_, other.rowStarts_);
    std::swap(type_, other.type_);
    std::swap(connect8_, other.connect8_);
    std::swap(labels_, other.labels_);
    std::swap(cache_, other.cache_);
}

CHxScanList CHxScanList::Empty(bool connect8)
{
    CHxScanList list;
    list.connect8_ = connect8;
    return list;
}

CHxScanList CHxScanList::FromRect(const CHxRect& rect, bool connect8)
{
    ScanListBuilder builder(rect, connect8);
    for (int32_t y = rect.top; y <= rect.bottom; ++y) {
        builder.Add(Run{rect.left, rect.right});
        builder.EndRow();
    }
    return std::move(builder).FinishAs(ScanListType::Box);
}

CHxScanList CHxScanList::FromPoints(PixelSpan points)
{
    if (points.empty())
        return {};

    RunLabels labels{std::vector<int32_t>(points.size()), Narrow<int32_t>(points.size())};
    std::iota(labels.ofRun.begin(), labels.ofRun.end(), 0);
    // The sorted indices are both the order of the runs and their labels: points (5, 2), (1, 2),
    // (3, 0) give 2, 1, 0. Being stable, the sort keeps duplicates in input order, so
    // FeatureAtPoint reports the lowest index among them.
    std::ranges::stable_sort(labels.ofRun, {},
                             [&](int32_t i) { return std::pair(points[i].y, points[i].x); });

    const CHxRect bounds = PointsBoundingRect(points);
    ScanListBuilder builder(bounds, false);
    int32_t y = bounds.top;
    for (const int32_t index : labels.ofRun) {
        for (; y < points[index].y; ++y)
            builder.EndRow();
        builder.Add(Run{points[index].x, points[index].x});
    }
    // Without this, FinishAs would cut off the bottom row, since it keeps only the runs of rows
    // that were ended.
    builder.EndRow();
    builder.SetLabels(std::move(labels));
    return std::move(builder).FinishAs(points.size() == 1 ? ScanListType::Box
                                                          : ScanListType::PointScanList);
}

CHxScanList CHxScanList::FromSegments(std::span<const int32_t> rowCounts, RunSpan segments,
                                      int32_t top, bool connect8)
{
    if (rowCounts.empty())
        return Empty(connect8);

    const int64_t bottom = top + std::ssize(rowCounts) - 1;
    RequireCoordinates({top, bottom});
    // The columns are placeholders, which Finish replaces with those of the runs.
    ScanListBuilder builder({0, top, 0, static_cast<int32_t>(bottom)}, connect8);
    for (const int32_t count : rowCounts) {
        Require(count >= 0, E_INVALIDARG, "The segment count of a row is negative.");
        Require(count <= std::ssize(segments), kTooFewValues);
        CheckRowOfSegments(segments.first(count));
        builder.Add(segments.first(count));
        builder.EndRow();
        segments = segments.subspan(count);
    }
    // Finish would reset the bounds of a list without runs; this way the given rows are kept.
    if (builder.Runs().empty())
        return std::move(builder).FinishAs(ScanListType::Empty);
    return std::move(builder).Finish();
}

void CHxScanList::SetConnect8(bool connect8)
{
    if (std::exchange(connect8_, connect8) != connect8)
        ClearLabels();
}

void CHxScanList::Normalize()
{
    if (IsEmpty()) {
        bounds_ = {0, 0, 0, 0};
        rowStarts_ = {};
        type_ = ScanListType::Empty;
        return;
    }

    const Run columns = ColumnsInUse(Rows());
    type_ = TypeOf(Rows(), columns);

    // Row starts {0, 0, 2, 2, 5, 5} with top 10 lose their last entry here and their first one
    // below. That leaves {0, 2, 2, 5}, top 11 and bottom 11 + 4 - 2 = 13. The empty row in the
    // middle stays.
    const auto end = std::ranges::lower_bound(rowStarts_, rowStarts_.back());
    rowStarts_.erase(end + 1, rowStarts_.end());
    const auto first = std::ranges::upper_bound(rowStarts_, 0u) - 1;
    const auto top = static_cast<int32_t>(bounds_.top + (first - rowStarts_.begin()));
    rowStarts_.erase(rowStarts_.begin(), first);
    bounds_ = {columns.x0, top, columns.x1, top + static_cast<int32_t>(rowStarts_.size()) - 2};
}

void CHxScanList::NormalizeKeepingBounds()
{
    type_ = IsEmpty() ? ScanListType::Empty : TypeOf(Rows(), {bounds_.left, bounds_.right});
}

void CHxScanList::Offset(int32_t dx, int32_t dy)
{
    RequireCoordinates({int64_t{bounds_.left} + dx, int64_t{bounds_.right} + dx,
                        int64_t{bounds_.top} + dy, int64_t{bounds_.bottom} + dy});
    bounds_.Offset(dx, dy);
    for (Run& run : runs_)
        run = {run.x0 + dx, run.x1 + dx};
    // Labels go by run index and row starts by distance from the top, so both remain valid, but
    // the cached boxes hold coordinates.
    cache_.reset();
}

uint64_t CHxScanList::TotalArea() const
{
    return std::transform_reduce(runs_.begin(), runs_.end(), uint64_t{0}, std::plus<>(),
                                 [](Run run) { return static_cast<uint64_t>(run.Length()); });
}

void CHxScanList::ClearLabels()
{
    labels_.reset();
    cache_.reset();
}

std::span<const int32_t> CHxScanList::RowLabels(int32_t y) const
{
    const RunSpan row = Row(y);
    return Labels().subspan(IndexOf(row), row.size());
}

int32_t CHxScanList::FeatureAtPoint(CHxPoint pixel) const
{
    const RunSpan hits = RunsMeeting(Row(pixel.y), {pixel.x, pixel.x});
    // A miss returns before Labels() is called, so it does not set off the labelling.
    return hits.empty() ? kNoFeature : Labels()[IndexOf(hits)];
}

bool CHxScanList::Contains(CHxPoint pixel) const
{
    return !RunsMeeting(Row(pixel.y), {pixel.x, pixel.x}).empty();
}

uint64_t CHxScanList::FeatureArea(int32_t label) const
{
    // Tested first, since CheckLabel refuses -1. kNoFeature has the same value, so a miss from
    // FeatureAtPoint has to be sorted out before it is passed on as a label.
    if (label == kAllFeatures)
        return TotalArea();
    CheckLabel(label);
    return FeatureAreas()[label];
}

CHxRect CHxScanList::FeatureBounds(int32_t label) const
{
    if (label == kAllFeatures)
        return bounds_;
    CheckLabel(label);
    return FeatureBoxes()[label];
}

RunRows CHxScanList::FeatureRows(int32_t label) const
{
    if (label == kAllFeatures)
        return Rows();

    const CHxRect box = FeatureBounds(label);
    // The only feature owns every run, so the list's own arrays serve, entered at the row where
    // its box starts.
    if (FeatureCount() == 1)
        return {box, &rowStarts_[box.top - bounds_.top], runs_.data()};

    auto& index = CachedTables().index;
    if (!index)
        index = std::make_unique<FeatureIndex>(Rows(), LabelTable(), FeatureBoxes());
    return index->Rows(label, box);
}

const Holes& CHxScanList::ExtractHoles() const
{
    auto& holes = CachedTables().holes;
    if (!holes)
        holes = std::make_unique<Holes>(FindHoles(*this));
    return *holes;
}

const RunLabels& CHxScanList::LabelTable() const
{
    if (!labels_)
        labels_ = LabelRuns(Rows(), connect8_);
    return *labels_;
}

const FeatureStats& CHxScanList::Stats() const
{
    // The reference survives the call of LabelTable below, which fills labels_ and leaves cache_
    // alone.
    auto& stats = CachedTables().stats;
    if (!stats)
        stats = ComputeFeatureStats(Rows(), LabelTable());
    return *stats;
}

CHxScanList::Cache& CHxScanList::CachedTables() const
{
    if (!cache_)
        cache_ = std::make_unique<Cache>();
    return *cache_;
}

void CHxScanList::CheckLabel(int32_t label) const
{
    Require(label >= 0 && label < FeatureCount(), E_INVALIDARG, "There is no such feature.");
}

ScanListBuilder::ScanListBuilder(const CHxRect& bounds, bool connect8, RowOrder order)
    : order_(order)
{
    CHxScanList::CheckBounds(bounds);
    list_.bounds_ = bounds;
    list_.connect8_ = connect8;
    list_.rowStarts_.reserve(bounds.Height() + 1);
    list_.rowStarts_.push_back(0);
}

void ScanListBuilder::EndRow()
{
    list_.rowStarts_.push_back(Narrow<int32_t>(list_.runs_.size(), E_OUTOFMEMORY));
}

CHxScanList ScanListBuilder::Finish() &&
{
    CHxScanList list = std::move(*this).FinishAs(ScanListType::ScanList);
    list.Normalize();
    return list;
}

CHxScanList ScanListBuilder::FinishAs(ScanListType type) &&
{
    const uint32_t runCount = list_.rowStarts_.back();
    // Rows that were never ended start and stop at the last count, which makes them empty. This
    // must precede ReverseRows, because in a bottom-up list the missing rows are the top ones.
    list_.rowStarts_.resize(list_.bounds_.Height() + 1, runCount);
    list_.runs_.resize(runCount);
    // Builders reserve what they expect. Copying a large array for a little slack would cost more
    // than building it did.
    if (list_.runs_.capacity() > 2 * list_.runs_.size())
        list_.runs_.shrink_to_fit();
    if (order_ == RowOrder::BottomUp)
        ReverseRows();
    list_.type_ = type;
    return std::move(list_);
}

void ScanListBuilder::ReverseRows()
{
    auto& runs = list_.runs_;
    auto& starts = list_.rowStarts_;
    // Bottom-up rows {A, B} and {C} are stored as A, B, C with starts 0, 2, 3. Reversing gives C,
    // B, A and 3, 2, 0, and subtracting from 3 gives 0, 1, 3, so C is now the top row. The last
    // loop turns B, A back into left-to-right order.
    std::ranges::reverse(runs);
    std::ranges::reverse(starts);
    for (uint32_t& start : starts)
        start = static_cast<uint32_t>(runs.size()) - start;
    for (size_t row = 0; row + 1 < starts.size(); ++row)
        std::reverse(runs.begin() + starts[row], runs.begin() + starts[row + 1]);
}

std::vector<int32_t> RowRunCounts(const CHxScanList& list)
{
    const CHxRect& bounds = list.Bounds();
    std::vector<int32_t> counts(bounds.Height());
    for (int32_t y = bounds.top; y <= bounds.bottom; ++y)
        counts[y - bounds.top] = static_cast<int32_t>(list.Row(y).size());
    return counts;
}

int32_t MaxRunsPerRow(const CHxScanList& list)
{
    // The range is not empty even for a list without rows, whose bounds (0, 0, 0, 0) still count
    // as one row.
    return std::ranges::max(RowRunCounts(list));
}

} // namespace hx::region
