/*
 * Measures how region operations grow from 10,000 to 100,000 regions, and how much memory the
 * larger count needs. The regions come from run-length masks of ring shapes, built before
 * measuring starts. Each measured run turns a mask into a new collection and then does its one
 * piece of work, so the conversion is part of each figure.
 */
#include "bench/support/ratio.h"
#include "common/values/arrays.h"
#include "interfaces/HxRegionLib/bit_mask.h"
#include "interfaces/HxRegionLib/regions.h"
#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"

namespace hx::region {
namespace {

using benchmark::DoNotOptimize;

constexpr LONG kMany = 100'000;
constexpr LONG kCell = 20;
constexpr LONG kCellsPerRow = 250;

template <class Wrapper>
Wrapper Create(std::u16string_view className)
{
    return api::Engine::Create(CLSID_HxApplication).CreateObject(className).As<Wrapper>();
}

/// Square rings of 15 by 15 pixels in a grid, each with a hole of 5 by 5.
api::BitMask Rings(LONG count)
{
    std::vector<LONG> counts;
    std::vector<LONG> segments;
    // Only whole rows of cells are made: 100,000 rings give 400 rows of cells and 8,000 lines. A
    // count that isn't a multiple of 250 would lose its remainder.
    for (LONG y = 0; y < count / kCellsPerRow * kCell; ++y) {
        const size_t before = segments.size();
        for (LONG x = 0; x < kCellsPerRow * kCell && y % kCell < 15; x += kCell) {
            if (y % kCell / 5 == 1)
                segments.insert(segments.end(), {x, x + 4, x + 10, x + 14});
            else
                segments.insert(segments.end(), {x, x + 14});
        }
        // Two values make one segment, so a line through the holes has 1,000 values and 500
        // segments.
        counts.push_back(static_cast<LONG>(segments.size() - before) / 2);
    }
    const auto mask = Create<api::BitMask>(u"HxBitMask");
    mask.SetFromSegments(HXU::MakeArray(counts), HXU::MakeArray(segments));
    return mask;
}

api::Regions RegionsOf(const api::BitMask& mask)
{
    const auto regions = Create<api::Regions>(u"HxRegions");
    regions.SetFromMask(mask);
    return regions;
}

/// Each run starts from the mask, since a collection keeps what it has worked out.
void CompareGrowth(benchmark::State& state, void (*work)(const api::Regions&))
{
    const api::BitMask many = Rings(kMany);
    const api::BitMask few = Rings(kMany / 10);
    bench::Compare(
        state, bench::kLinearGrowth, [&] { work(RegionsOf(many)); }, [&] { work(RegionsOf(few)); });
}

void TraceOutlines(const api::Regions& regions)
{
    for (LONG index = 0, count = regions.Count(); index < count; ++index)
        DoNotOptimize(regions.GetFeaturePoints(index));
}

void MemoryOf100000Regions(benchmark::State& state)
{
    // A ring has 20 runs of 12 bytes, held once in the whole list and once alone, and 4 points.
    constexpr double kRunsAndPoints = 2 * 20 * 12 + 4 * 8;
    const api::BitMask mask = Rings(kMany);
    // Runs and points take 512 bytes, which with the 1024 makes 1,536 bytes a region, about 154 MB
    // in all.
    bench::MeasurePeakMemory(state, kMany * (1024 + kRunsAndPoints),
                             [&] { TraceOutlines(RegionsOf(mask)); });
}
HX_BENCHMARK(MemoryOf100000Regions);

void GrowthOfRegionOutlines(benchmark::State& state)
{
    CompareGrowth(state, TraceOutlines);
}
HX_BENCHMARK(GrowthOfRegionOutlines);

void GrowthOfNesting(benchmark::State& state)
{
    CompareGrowth(state, [](const api::Regions& regions) { regions.NestedWithin(); });
}
HX_BENCHMARK(GrowthOfNesting);

void GrowthOfHoleOwners(benchmark::State& state)
{
    CompareGrowth(state, [](const api::Regions& regions) {
        // After this move the owners have to be found by position.
        regions.Move(0.25f, 0);
        regions.Holes();
    });
}
HX_BENCHMARK(GrowthOfHoleOwners);

void GrowthOfMergingOverlaps(benchmark::State& state)
{
    CompareGrowth(state, [](const api::Regions& regions) {
        const auto shifted = api::Regions::Query(regions.Duplicate());
        // Each copy overlaps its own original, columns 2 to 16 over 0 to 14, but stops short of
        // the next cell at 20, so overlaps stay in pairs.
        shifted.Move(2, 2);
        regions.Merge(shifted);
        regions.Merge();
    });
}
HX_BENCHMARK(GrowthOfMergingOverlaps);

void GrowthOfFeatureMasks(benchmark::State& state)
{
    CompareGrowth(state, [](const api::Regions& regions) {
        regions.CreateFeatureMask(hxfmfReturn16BitLabeledImage | hxfmfForceOrOnMerge |
                                  hxfmfUseFeatureBoundsAsDefault);
    });
}
HX_BENCHMARK(GrowthOfFeatureMasks);

} // namespace
} // namespace hx::region
