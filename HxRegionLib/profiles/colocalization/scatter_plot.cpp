/*
 * Counts pairs in the bins of a scatter plot, draws the counts as colours, and turns an area drawn
 * on such a plot into a lookup by bin. Both classes number bins through ScatterGrid, so an area
 * matches the plot only if both use the same grid.
 */
#include "HxRegionLib/profiles/colocalization/scatter_plot.h"

#include "platform/graphics/color.h"

namespace hx::region {
namespace {

constexpr int kLastBin = ScatterGrid::kSide - 1;

/// No component falls below 1, so that a bin with pairs never looks empty.
COLORREF ScaleColorRef(COLORREF color, double factor)
{
    const auto scaled = [factor](BYTE part) { return BYTE(std::clamp(part * factor, 1.0, 255.0)); };
    return RGB(scaled(GetRValue(color)), scaled(GetGValue(color)), scaled(GetBValue(color)));
}

} // namespace

ScatterRegion::ScatterRegion(ScatterGrid grid, const CHxScanList& area)
    : grid_(grid), inside_(ScatterGrid::kBinCount)
{
    for (int y = 0; y <= kLastBin; ++y) {
        for (const Run run : area.Row(y)) {
            // Runs include both ends, so the clipped one may reach kLastBin but not beyond, where
            // it would write into the next row.
            const Run part = run.ClippedTo({0, kLastBin});
            for (int x = part.x0; x <= part.x1; ++x)
                inside_[y * ScatterGrid::kSide + x] = true;
        }
    }
}

void ScatterPlot::Add(std::span<const double> first, std::span<const double> second)
{
    for (size_t i = 0; i < first.size(); ++i) {
        if (const std::optional<size_t> bin = grid_.BinOf(first[i], second[i]))
            ++counts_[*bin];
    }
}

void ScatterPlot::DrawColors(int row, COLORREF first, COLORREF second, uint8_t* pixels) const
{
    const std::span<const uint64_t> counts = Row(row);
    const COLORREF rowColor = ScaleColorRef(second, double(kLastBin - row) / kLastBin);
    for (int x = 0; x <= kLastBin; ++x, pixels += 3) {
        if (counts[x] == 0)
            continue;
        // The channels are joined bit by bit. With red and green, the top right bin gets (255, 1,
        // 1) | (1, 255, 1), which is (255, 255, 1), a yellow.
        const COLORREF color = ScaleColorRef(first, double(x) / kLastBin) | rowColor;
        pixels[0] = GetRValue(color);
        pixels[1] = GetGValue(color);
        pixels[2] = GetBValue(color);
    }
}

} // namespace hx::region
