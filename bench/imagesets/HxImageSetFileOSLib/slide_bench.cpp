/*
 * Compares reading regions through OpenedSlide with calling OpenSlide directly, once for time and
 * once for peak memory. Both benchmarks write a generated Trestle slide, then have the two sides
 * read the same regions of it. OpenedSlide fills 3 bytes a pixel and takes inclusive edges in the
 * level's own pixels, while OpenSlide fills 4 and takes a corner in level 0 pixels plus a size.
 */
#include "bench/HxVLIFilesLib/support/shared_tile_pyramid.h"
#include "bench/support/fresh_memory.h"
#include "bench/support/ratio.h"
#include "imagesets/HxImageSetFileOSLib/slide/opened_slide.h"
#include "platform/files/temporary.h"

#include <openslide.h>

#include <cstring>
#include <random>

namespace hx::bench {
namespace {

constexpr std::int32_t kRegion = 512;

// `left` and `top` count pixels of `level` itself, not of level 0.
struct SlideRegion {
    std::int32_t level;
    std::int32_t left;
    std::int32_t top;
};

/// A Trestle slide: tiled, JPEG, and named by its software.
SharedTilePyramid TrestleSlide(std::vector<std::uint32_t> sides)
{
    // OpenSlide recognises the format by the software tag, so another name here would make it
    // refuse the slide as Trestle's.
    return {.sides = std::move(sides),
            .codec = TileCodec::Jpeg,
            .bigTiff = false,
            .software = "MedScan",
            .description = "Objective Power=20"};
}

void ReadSlideRegions(benchmark::State& state)
{
    const TemporaryFile file("slide", ".tif");
    const std::vector<std::uint32_t> sides{16384, 8192};
    WriteSharedTilePyramid(file.Path(), TrestleSlide(sides));
    // The fixed seed gives the same regions in each run.
    std::minstd_rand random(11);
    std::vector<SlideRegion> regions;
    for (int i = 0; i < 1000; ++i) {
        // Levels alternate. On level 0 `room` is 16384 - 512 = 15872, so the largest start is
        // 15871 and its last pixel 16382, still inside the level.
        const std::int32_t level = i % 2, room = std::int32_t(sides[level]) - kRegion;
        regions.push_back({level, std::int32_t(random() % room), std::int32_t(random() % room)});
    }
    const std::shared_ptr<slides::OpenedSlide> ours = slides::OpenedSlide::Open(file.Path());
    if (!ours)
        return state.SkipWithError("OpenSlide does not take the slide as Trestle's.");
    // Opened only after the early return above, which therefore has nothing to close. Both slides
    // are open before Compare, so opening is not timed.
    openslide_t* peer = openslide_open(file.Path().c_str());
    const Memory rgb = FreshMemory(3 * kRegion * kRegion);
    const Memory argb = FreshMemory(4 * kRegion * kRegion);
    Compare(
        state, {1.15, "an openslide_read_region loop"},
        [&] {
            for (const SlideRegion& region : regions)
                ours->ReadRegion(region.level, region.left, region.top, region.left + kRegion - 1,
                                 region.top + kRegion - 1, rgb.get());
        },
        [&] {
            for (const SlideRegion& region : regions) {
                // Converts the corner to level 0 pixels: level 1 has a downsample of 2, so a left
                // of 100 becomes 200.
                const double scale = openslide_get_level_downsample(peer, region.level);
                openslide_read_region(peer, reinterpret_cast<std::uint32_t*>(argb.get()),
                                      std::int64_t(region.left * scale),
                                      std::int64_t(region.top * scale), region.level, kRegion,
                                      kRegion);
            }
        });
    openslide_close(peer);
}
HX_BENCHMARK(ReadSlideRegions);

void RegionOfAHugeSlideTakesItsOwnMemory(benchmark::State& state)
{
    const TemporaryFile file("slide", ".tif");
    // At full size the first level alone would take 30 GB as RGB, so decoding more than the region
    // would show clearly.
    WriteSharedTilePyramid(file.Path(), TrestleSlide({100'000, 25'000}));
    constexpr std::int32_t kSide = 4096;
    constexpr std::size_t kPixels = std::size_t{kSide} * kSide;
    constexpr std::int32_t kLeft = 40'000;
    // The caller's pixels are the caller's: only what the reading adds counts.
    const Memory rgb = FreshMemory(3 * kPixels);
    // Touches all pages now; otherwise the first write to them would happen inside the measured
    // reading and count as its memory.
    std::memset(rgb.get(), 0, 3 * kPixels);
    // OpenSlide's own memory, and the region as it delivers it, 4 bytes a pixel.
    const double openSlideAlone = PeakRise([&] {
        // Opening and the 64 MiB buffer are inside the callable, so that both count towards the
        // peak.
        openslide_t* slide = openslide_open(file.Path().c_str());
        std::vector<std::uint32_t> argb(kPixels);
        openslide_read_region(slide, argb.data(), kLeft, kLeft, 0, kSide, kSide);
        openslide_close(slide);
    });
    MeasurePeakMemory(state, openSlideAlone, [&] {
        const std::shared_ptr<slides::OpenedSlide> slide = slides::OpenedSlide::Open(file.Path());
        slide->ReadRegion(0, kLeft, kLeft, kLeft + kSide - 1, kLeft + kSide - 1, rgb.get());
    });
}
HX_BENCHMARK(RegionOfAHugeSlideTakesItsOwnMemory);

} // namespace
} // namespace hx::bench
