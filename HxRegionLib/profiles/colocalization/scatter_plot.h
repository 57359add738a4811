#pragma once

#include "HxRegionLib/geometry/scan_list.h"
#include "platform/base/types.h"

namespace hx::region {

/// The square of 256 by 256 bins over which pairs of intensities are plotted: channel 1 to the
/// right and channel 2 upwards. Bins are numbered as the pixels of the plot, top row first.
class ScatterGrid {
public:
    static constexpr int kSide = 256;
    static constexpr size_t kBinCount = kSide * kSide;

    /// Both axes cover the values from 0 to `rangeMaximum`.
    explicit ScatterGrid(double rangeMaximum) : binWidth_((rangeMaximum + 1) / kSide) {}

    /// None for a pair that lies off the plot.
    std::optional<size_t> BinOf(double p1, double p2) const
    {
        const double right = p1 / binWidth_;
        const double up = p2 / binWidth_;
        if (!(binWidth_ > 0 && right >= 0 && right < kSide && up >= 0 && up < kSide))
            return std::nullopt;
        return (kSide - 1 - static_cast<int>(up)) * kSide + static_cast<int>(right);
    }

private:
    double binWidth_;
};

/// An area that was drawn on the plot.
class ScatterRegion {
public:
    ScatterRegion(ScatterGrid grid, const CHxScanList& area);

    bool Contains(double p1, double p2) const
    {
        const std::optional<size_t> bin = grid_.BinOf(p1, p2);
        return bin && inside_[*bin];
    }

private:
    ScatterGrid grid_;
    std::vector<bool> inside_;
};

/// How many pairs fall into each bin.
class ScatterPlot {
public:
    explicit ScatterPlot(ScatterGrid grid) : grid_(grid), counts_(ScatterGrid::kBinCount) {}

    void Add(std::span<const double> first, std::span<const double> second);

    /// A count that the sample cannot hold shows as its greatest value.
    template <class Sample>
    void DrawCounts(int row, Sample* pixels) const
    {
        for (const uint64_t count : Row(row))
            *pixels++ = Sample(std::min<uint64_t>(count, std::numeric_limits<Sample>::max()));
    }

    /// Gives each bin that has pairs a mix of the channels' colours, as three bytes. The other
    /// pixels are not touched.
    void DrawColors(int row, COLORREF first, COLORREF second, uint8_t* pixels) const;

private:
    std::span<const uint64_t> Row(int row) const
    {
        return std::span(counts_).subspan(row * ScatterGrid::kSide, ScatterGrid::kSide);
    }

    ScatterGrid grid_;
    std::vector<uint64_t> counts_;
};

} // namespace hx::region
