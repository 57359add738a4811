// The placements of a mosaic against the same placements of a tenth of its tiles.

#include "HxAlignLib/tiling/layout/placement.h"
#include "bench/support/ratio.h"

#include <random>

namespace hx::bench {
namespace {

using tiling::PairList;
using tiling::PairLists;
using tiling::PlacementGrid;

/// A mosaic of 512-pixel tiles whose pairs were measured with some scatter and some doubt.
struct Mosaic {
    explicit Mosaic(std::int32_t columns, std::int32_t rows)
        : grid{columns, rows, columns * rows, 512, 512}
    {
        std::mt19937 random(7);
        std::uniform_int_distribution<std::int32_t> jitter(-3, 3);
        std::uniform_real_distribution<float> rank(0.0f, 1.0f);
        for (std::int32_t c = 0; c < grid.tiles; ++c) {
            pairs.horizontal.push_back({{{-50 + jitter(random), jitter(random)}}, {rank(random)}});
            pairs.vertical.push_back({{{jitter(random), -50 + jitter(random)}}, {rank(random)}});
        }
    }

    void Place() const
    {
        benchmark::DoNotOptimize(tiling::PlaceAlongStrongestPairs(grid, pairs));
        benchmark::DoNotOptimize(tiling::PlaceByAveraging(grid, pairs));
    }

    PlacementGrid grid;
    PairLists pairs;
};

void GrowthOfPlacement(benchmark::State& state)
{
    const Mosaic many(200, 160);
    const Mosaic few(80, 40);
    Compare(
        state, kLinearGrowth, [&] { many.Place(); }, [&] { few.Place(); });
}
HX_BENCHMARK(GrowthOfPlacement);

} // namespace
} // namespace hx::bench
