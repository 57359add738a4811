#pragma once

#include "HxRegionLib/geometry/labelling.h"

#include <memory>
#include <optional>

namespace hx::region {

/// What a scan list is, in the values of the hxFeaturesType enumeration.
enum class ScanListType : int32_t {
    Empty = 0,
    Box = 0x1004,
    ScanList = 0x1400,
    LineScanList = 0x2400,
    PointScanList = 0x4400,
};

/// One flag per feature label. An empty vector stands for "none is flagged".
using FeatureFlags = std::vector<bool>;

/// In place of a label: the whole list.
inline constexpr int32_t kAllFeatures = -1;
inline constexpr int32_t kNoFeature = -1;

struct Holes;

/// A set of pixels in run-length form, and the features (connected parts) that it falls into.
///
/// The runs lie in one array in raster order. Those of a row do not overlap, save for a point that
/// is listed twice, and touch only when they were given that way.
///
/// Labels, per-feature tables and holes are derived on first use and kept until the list changes,
/// so even the const members must not be called from two threads at once. Functions that combine,
/// filter, trace or draw scan lists are in the other headers of this folder.
class CHxScanList {
public:
    /// Coordinates stay within this, so that widths and neighbours cannot overflow 32 bits.
    static constexpr int32_t kMaxCoordinate = 1'000'000'000;

    /// Each row costs memory even when empty, so a stray coordinate must not decide their number.
    static constexpr int32_t kMaxRows = 1 << 24;

    /// Throws E_INVALIDARG unless a list can have these bounds.
    static void CheckBounds(const CHxRect& bounds);

    /// No rows, bounds (0, 0, 0, 0), 4-connected.
    CHxScanList();
    CHxScanList(const CHxScanList& other);
    CHxScanList(CHxScanList&& other) noexcept;
    CHxScanList& operator=(const CHxScanList& other);
    CHxScanList& operator=(CHxScanList&& other) noexcept;
    ~CHxScanList();

    static CHxScanList Empty(bool connect8);

    /// A filled rectangle; an empty one is E_INVALIDARG.
    static CHxScanList FromRect(const CHxRect& rect, bool connect8 = false);

    /// Each point is a one-pixel feature of its own, labelled with its index.
    static CHxScanList FromPoints(PixelSpan points);

    /// Rows from `top` down, row i taking the next `rowCounts[i]` segments. Too few segments are
    /// 0x8C00FE08; negative counts and reversed, unordered or overlapping segments E_INVALIDARG.
    static CHxScanList FromSegments(std::span<const int32_t> rowCounts, RunSpan segments,
                                    int32_t top, bool connect8);

    bool IsEmpty() const { return runs_.empty(); }

    /// Holds every run, but is the smallest such rectangle only after Normalize.
    const CHxRect& Bounds() const { return bounds_; }

    ScanListType ShapeType() const { return type_; }
    void SetShapeType(ScanListType type) { type_ = type; }

    bool Connect8() const { return connect8_; }

    /// A change drops the labels.
    void SetConnect8(bool connect8);

    /// Drops rows without runs at the top and bottom, narrows the bounds to the runs, and sets the
    /// type to Empty, Box or ScanList.
    void Normalize();

    /// Sets the type as Normalize does, but keeps the bounds; a Box has to fill them.
    void NormalizeKeepingBounds();

    void Offset(int32_t dx, int32_t dy);

    // Runs

    RunRows Rows() const
    {
        return rowStarts_.empty() ? RunRows() : RunRows(bounds_, rowStarts_.data(), runs_.data());
    }

    /// Any row may be asked for; those outside the bounds have no runs.
    RunSpan Row(int32_t y) const { return Rows().Row(y); }

    /// All runs in raster order.
    RunSpan Runs() const { return runs_; }

    /// Where a row of this list starts in Runs() and Labels().
    size_t IndexOf(RunSpan row) const { return row.empty() ? 0 : row.data() - runs_.data(); }

    uint64_t TotalArea() const;

    // Features

    bool HasLabels() const { return labels_.has_value(); }
    void ClearLabels();

    int32_t FeatureCount() const { return LabelTable().featureCount; }

    /// The label of every run of Runs().
    std::span<const int32_t> Labels() const { return LabelTable().ofRun; }

    /// The label of every run of Row(y).
    std::span<const int32_t> RowLabels(int32_t y) const;

    /// The label at a pixel, or kNoFeature.
    int32_t FeatureAtPoint(CHxPoint pixel) const;

    /// Whether a pixel is set. Unlike FeatureAtPoint this needs no labels.
    bool Contains(CHxPoint pixel) const;

    std::span<const uint64_t> FeatureAreas() const { return Stats().areas; }
    std::span<const CHxRect> FeatureBoxes() const { return Stats().boxes; }

    // These take a label or kAllFeatures. A label that does not exist is E_INVALIDARG.

    uint64_t FeatureArea(int32_t label) const;
    CHxRect FeatureBounds(int32_t label) const;

    /// The runs of one feature alone; the first call indexes all features in one pass.
    RunRows FeatureRows(int32_t label) const;

    /// The background that the features enclose; see holes.h.
    const Holes& ExtractHoles() const;

private:
    friend class ScanListBuilder;
    struct Cache;

    void Swap(CHxScanList& other) noexcept;
    const RunLabels& LabelTable() const;
    const FeatureStats& Stats() const;
    Cache& CachedTables() const;
    void CheckLabel(int32_t label) const;

    CHxRect bounds_{0, 0, 0, 0};
    std::vector<Run> runs_;
    std::vector<uint32_t> rowStarts_; ///< Empty, or one per row of bounds_ and one beyond.
    ScanListType type_ = ScanListType::Empty;
    bool connect8_ = false;
    mutable std::optional<RunLabels> labels_;
    mutable std::unique_ptr<Cache> cache_;
};

/// Makes a scan list row by row:
///
///     ScanListBuilder builder(area, connect8);
///     for (int32_t y = area.top; y <= area.bottom; ++y) {
///         classifier.AppendRuns(y, builder.Runs());
///         builder.EndRow();
///     }
///     CHxScanList list = std::move(builder).Finish();
///
/// The caller vouches that the runs of a row are in order and within the bounds.
class ScanListBuilder {
public:
    enum class RowOrder { TopDown, BottomUp };

    /// Empty or excessive bounds are E_INVALIDARG.
    ScanListBuilder(const CHxRect& bounds, bool connect8, RowOrder order = RowOrder::TopDown);

    /// The array to append the current row's runs to, left to right.
    std::vector<Run>& Runs() { return list_.runs_; }

    void Add(Run run) { list_.runs_.push_back(run); }
    void Add(RunSpan runs) { list_.runs_.insert(list_.runs_.end(), runs.begin(), runs.end()); }
    void EndRow();

    /// Labels for the runs in the order they were added, for a top-down builder that knows them.
    /// They have no gaps, and a feature has runs in every row from its first to its last.
    void SetLabels(RunLabels labels) { list_.labels_ = std::move(labels); }

    /// The list, normalized. Rows that were never ended have no runs.
    CHxScanList Finish() &&;

    /// The list with the bounds that the builder was given.
    CHxScanList FinishAs(ScanListType type) &&;

private:
    void ReverseRows();

    CHxScanList list_;
    RowOrder order_;
};

/// The run count of each row of the bounds, top row first.
std::vector<int32_t> RowRunCounts(const CHxScanList& list);

/// The largest of them.
int32_t MaxRunsPerRow(const CHxScanList& list);

} // namespace hx::region
