#include "common/values/arrays.h"
#include "interfaces/HxAlignLib/tiling.h"
#include "tests/support/folders.h"
#include "tests/support/streams.h"

#include <gmock/gmock.h>

#include <random>

namespace hx::test {
namespace {

constexpr int kSide = 192;

struct Offset {
    LONG x;
    LONG y;
    bool operator==(const Offset&) const = default;
};

/// Mosaics cut from the micrographs of the samples, as a microscope's stage would step over them.
struct MicrographMosaic : StreamTest {
    MicrographMosaic() : StreamTest(u"HxStreamLib.HxStream") {}

    /// Tiles cut at the offsets, of the picture's type, with noise of sigma 3.
    api::Image TilesOf(const api::Image& picture, const std::vector<Offset>& cut) const
    {
        const auto count = int(cut.size());
        const LONG channels = picture.Channels();
        const std::vector<double> samples = Samples(picture);
        const auto width = std::size_t(picture.Width());
        for (const Offset& at : cut) {
            EXPECT_TRUE(at.x >= 0 && at.y >= 0 && at.x + kSide <= picture.Width() &&
                        at.y + kSide <= picture.Height());
        }
        std::mt19937 random(11);
        std::normal_distribution<double> noise(0.0, 3.0);
        std::vector<double> noises(std::size_t(count) * kSide * kSide * std::size_t(channels));
        for (double& n : noises)
            n = noise(random);
        return PaintImage(
            Variant(picture.TypeCode()), kSide, kSide, count, [&](const SamplePlace& p) {
                const Offset at = cut[std::size_t(p.frame)];
                const std::size_t pixel = std::size_t(p.y + at.y) * width + std::size_t(p.x + at.x);
                const std::size_t own =
                    ((std::size_t(p.frame) * kSide + std::size_t(p.y)) * kSide + std::size_t(p.x)) *
                        std::size_t(channels) +
                    std::size_t(p.channel);
                const double value =
                    samples[pixel * std::size_t(channels) + std::size_t(p.channel)] + noises[own];
                return std::clamp(value, 0.0, 255.0);
            });
    }

    static std::vector<Offset> OffsetsOf(const api::Tiling& tiling)
    {
        const std::vector<LONG> numbers = HXU::ToVector<LONG>(tiling.GetTilingOffsets());
        std::vector<Offset> offsets;
        for (std::size_t i = 0; i + 1 < numbers.size(); i += 2)
            offsets.push_back({numbers[i], numbers[i + 1]});
        return offsets;
    }
};

/// A grid of `columns` x `columns` tiles `step` apart from (spread, spread), each moved by up to
/// `spread` both ways: overlaps of 192 - step give or take twice that, and as much across.
std::vector<Offset> JitteredGrid(int columns, int step, int spread, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> jitter(-spread, spread);
    std::vector<Offset> cut;
    for (int k = 0; k < columns * columns; ++k) {
        cut.push_back({spread + (k % columns) * step + jitter(random),
                       spread + (k / columns) * step + jitter(random)});
    }
    return cut;
}

std::vector<Offset> FromOrigin(std::vector<Offset> offsets)
{
    LONG minX = offsets[0].x;
    LONG minY = offsets[0].y;
    for (const Offset& at : offsets) {
        minX = std::min(minX, at.x);
        minY = std::min(minY, at.y);
    }
    for (Offset& at : offsets)
        at = {at.x - minX, at.y - minY};
    return offsets;
}

TEST_F(MicrographMosaic, RecoversEveryOffsetOfJitteredTiles)
{
    SKIP_WITHOUT_SAMPLES();
    const struct {
        const char* name;
        int columns;
        int step;
        int spread;
        bool grey;
    } kCases[] = {
        // Overlaps of 30 to 42, which 512 pixels hold.
        {"micrographs/stained-tissue.png", 3, 156, 3, false},
        {"micrographs/stained-tissue.png", 3, 156, 3, true},
        // Overlaps of 20 to 44.
        {"micrographs/yeast-colonies.jpg", 5, 160, 6, false},
        {"micrographs/yeast-colonies.jpg", 5, 160, 6, true},
    };
    unsigned seed = 1;
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + (c.grey ? ", grey" : ", RGB"));
        api::Image picture = Read(Sample(c.name));
        if (c.grey)
            picture = picture.ConvertedCopy(Variant(hxptGray8), hxicfTemporary);
        const std::vector<Offset> cut = JitteredGrid(c.columns, c.step, c.spread, seed++);
        const auto tiling = Create<api::Tiling>(u"HxAlignLib.HxTiling");
        tiling.SetSourceForTiling(Variant(TilesOf(picture, cut)));
        tiling.SetTilingLayout(c.columns, c.columns);
        tiling.SetDoGlobalOptimization(false);
        tiling.TilingMethodFFT().SetOverlapX(32.0f);
        tiling.TilingMethodFFT().SetOverlapY(32.0f);
        tiling.CalculateTiling();
        EXPECT_THAT(OffsetsOf(tiling), testing::ElementsAreArray(FromOrigin(cut)));
    }
}

} // namespace
} // namespace hx::test
