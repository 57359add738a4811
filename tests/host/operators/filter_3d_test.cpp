#include "common/values/arrays.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/filter_3d.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

#include <random>

namespace hx::test {
namespace {

using testing::DoubleEq;
using testing::ElementsAre;

constexpr double kThreshold = 128;

class Filter3DOperator : public HostTest {
protected:
    std::vector<double> PathLengths(const api::Image& image) const
    {
        const api::PathList paths = filter.Paths(kThreshold, image);
        std::vector<double> lengths;
        for (LONG index = 0; index < paths.Count(); ++index)
            lengths.push_back(paths.Length(index));
        std::ranges::sort(lengths);
        return lengths;
    }

    const api::Filter3D filter = Create<api::Filter3D>(u"HxFilter3D");
};

TEST_F(Filter3DOperator, DistancesAreThoseOfASearchOverAllPixels)
{
    constexpr int kWidth = 37;
    constexpr int kHeight = 23;
    std::minstd_rand random;
    std::vector<double> mask(kWidth * kHeight);
    std::ranges::generate(mask, [&] { return random() % 60 == 0 ? 127 : 128; });

    const api::Image expected = PaintImage(hxptGrayFloat, kWidth, kHeight, 1, [&](SamplePlace at) {
        double nearest = std::min({at.x + 1, at.y + 1, kWidth - at.x, kHeight - at.y});
        for (int i = 0; i < std::ssize(mask); ++i) {
            if (mask[i] < kThreshold)
                nearest = std::min(nearest, std::hypot(i % kWidth - at.x, i / kWidth - at.y));
        }
        return std::max(nearest - 0.5, 0.0);
    });
    EXPECT_TRUE(
        SameImage(filter.DistanceMap(kThreshold, MakeImage(hxptGray8, kWidth, kHeight, mask)),
                  expected, 1e-5));
}

TEST_F(Filter3DOperator, ThinningKeepsTheMiddleAndTheHoles)
{
    const api::Image image = DrawImage({"#########.###", //
                                        "#########.#.#", //
                                        "#########.###"});
    filter.Thin(kThreshold, image);
    EXPECT_TRUE(SameImage(image, DrawImage({"...........#.", //
                                            "#########.#.#", //
                                            "...........#."})));
    EXPECT_THAT(PathLengths(image), ElementsAre(DoubleEq(4 * std::sqrt(2)), 8));
}

TEST_F(Filter3DOperator, PruningTakesShortBranchesButNoShortLines)
{
    const api::Image image = DrawImage({"....#........", //
                                        "....#......#.", //
                                        "####.####..#."});
    EXPECT_THAT(PathLengths(image),
                ElementsAre(1, 1, DoubleEq(3 + std::sqrt(2)), DoubleEq(3 + std::sqrt(2))));
    filter.Prune(kThreshold, 3, image);
    EXPECT_THAT(PathLengths(image), ElementsAre(1, DoubleEq(6 + 2 * std::sqrt(2))));

    const api::PathList paths = filter.Paths(kThreshold, image);
    EXPECT_THAT(HXU::ToVector<double>(paths.Points(0)), ElementsAre(11, 1, 0, 11, 2, 0));
    EXPECT_REPORTED(hxheIndexOutOfRange, paths.Points(2));
}

} // namespace
} // namespace hx::test
