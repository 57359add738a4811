/*
 * Checks distance maps, thinning, pruning, path lists and the local maximum filter, using a plain
 * search over all pixels, small drawings and expected values from scipy and numpy. Thin, Prune and
 * Filter change the image they are given, so the tests look at that image afterwards, either
 * directly or through helpers that turn it into path lengths, rows of text or counts of parts and
 * holes. The local maximum tests make filters of their own, because the window is state of the
 * filter, and set the image's range minimum first, because samples that are not maxima are
 * replaced by it.
 */
#include "common/values/arrays.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/filter_3d.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <random>

namespace hx::test {
namespace {

using testing::DoubleEq;
using testing::ElementsAre;

// A sample counts as set from this value on: 128 is set and 127 is background.
constexpr double kThreshold = 128;

/// Parts joined across corners, and holes joined only through sides, of the set pixels of a grid
/// with background all around.
std::pair<int, int> PartsAndHoles(std::vector<std::string> rows)
{
    // The frame joins all background outside the shapes into one space. Without it a shape that
    // reaches the edge could cut the outside in two, and one piece would be counted as a hole. The
    // grid needs at least one row, whose length gives the width of the frame.
    rows.insert(rows.begin(), std::string(rows[0].size(), '.'));
    rows.emplace_back(rows[0].size(), '.');
    for (std::string& row : rows)
        row = '.' + row + '.';
    // Fills one region from a stack of pending pixels and marks it with 'x', which matches neither
    // kind, so no pixel is counted twice. A pixel may be pushed repeatedly; the later copies are
    // dropped when popped. The row is checked before it is used as an index.
    const auto fill = [&](int x, int y, char kind, bool corners) {
        std::vector<std::pair<int, int>> pending = {{x, y}};
        while (!pending.empty()) {
            const auto [px, py] = pending.back();
            pending.pop_back();
            if (py < 0 || py >= std::ssize(rows) || px < 0 || px >= std::ssize(rows[py]) ||
                rows[py][px] != kind)
                continue;
            rows[py][px] = 'x';
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    // Set pixels join across corners and background only through sides, so a
                    // diagonal line still separates what lies on its two sides. Four pixels in a
                    // diamond around an empty one are thus one part with one hole.
                    if (corners || dx == 0 || dy == 0)
                        pending.emplace_back(px + dx, py + dy);
                }
            }
        }
    };
    int parts = 0;
    int spaces = 0;
    for (int y = 0; y < std::ssize(rows); ++y) {
        for (int x = 0; x < std::ssize(rows[y]); ++x) {
            if (rows[y][x] == '#')
                ++parts, fill(x, y, '#', true);
            else if (rows[y][x] == '.')
                ++spaces, fill(x, y, '.', false);
        }
    }
    // One of the spaces is the outside, which the frame guarantees to exist.
    return {parts, spaces - 1};
}

std::vector<std::string> RowsOf(const api::Image& image)
{
    std::vector<std::string> rows(image.Height(), std::string(image.Width(), '.'));
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            if (PixelAt(image, x, y)[0] >= kThreshold)
                rows[y][x] = '#';
        }
    }
    return rows;
}

class Filter3DOperator : public HostTest {
protected:
    // Sorted, so that expectations do not depend on the order in which the paths are found.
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
    // Default seeded, so the mask is the same in each run; about one pixel in sixty is background.
    std::minstd_rand random;
    std::vector<double> mask(kWidth * kHeight);
    std::ranges::generate(mask, [&] { return random() % 60 == 0 ? 127 : 128; });

    const api::Image expected = PaintImage(hxptGrayFloat, kWidth, kHeight, 1, [&](SamplePlace at) {
        // Everything outside the image counts as background: a pixel in column 0 is 1 away from
        // column -1, and one in column 36 is 1 away from column 37.
        double nearest = std::min({at.x + 1, at.y + 1, kWidth - at.x, kHeight - at.y});
        for (int i = 0; i < std::ssize(mask); ++i) {
            if (mask[i] < kThreshold)
                nearest = std::min(nearest, std::hypot(i % kWidth - at.x, i / kWidth - at.y));
        }
        // The distance runs to the border between pixels, half a step before the centre of the
        // background pixel. A set pixel beside background gets 0.5, one that touches it only at a
        // corner about 0.914, and background itself is held at 0 instead of -0.5.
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
    // The ring has become four pixels joined by diagonal steps, 4 * sqrt(2) or about 5.66 long.
    // The bar is a line of nine pixels and so has eight steps of 1.
    EXPECT_THAT(PathLengths(image), ElementsAre(DoubleEq(4 * std::sqrt(2)), 8));
}

TEST_F(Filter3DOperator, ThinnedShapesAreLinesWithTheirPartsAndHoles)
{
    const std::vector<std::string_view> shape = {
        "..............................", //
        ".##########.......######......", //
        ".##########......########.....", //
        ".####..####.....###....###....", //
        ".####..####.....###....###....", //
        ".##########......########.....", //
        ".##########.......######......", //
        "..........................###.", //
        "..####################....###.", //
        "..####################....###.", //
        "..####################....###.", //
        "..........................###.", //
        "........##...##...........###.", //
        ".......#######......#.........",
    };
    // Counted by skimage.measure.label on the drawing.
    constexpr std::pair kPartsAndHoles(6, 2);
    // Tries the counting helper on the drawing first, so that a wrong count after thinning can be
    // blamed on the thinning.
    ASSERT_EQ(PartsAndHoles({shape.begin(), shape.end()}), kPartsAndHoles);

    const api::Image image = DrawImage(shape);
    filter.Thin(kThreshold, image);
    const std::vector<std::string> thinned = RowsOf(image);
    EXPECT_EQ(PartsAndHoles(thinned), kPartsAndHoles) << testing::PrintToString(thinned);
    for (int y = 0; y + 1 < std::ssize(shape); ++y) {
        for (int x = 0; x + 1 < std::ssize(shape[y]); ++x) {
            // A line one pixel wide never fills a square of 2 by 2. The check after it makes sure
            // that thinning only takes pixels away and adds none.
            const std::string block = {thinned[y][x], thinned[y][x + 1], thinned[y + 1][x],
                                       thinned[y + 1][x + 1]};
            EXPECT_NE(block, "####") << "a thick block at " << x << ", " << y;
            EXPECT_TRUE(thinned[y][x] == '.' || shape[y][x] == '#') << x << ", " << y;
        }
    }
}

TEST_F(Filter3DOperator, PruningTakesShortBranchesButNoShortLines)
{
    const api::Image image = DrawImage({"....#........", //
                                        "....#......#.", //
                                        "####.####..#."});
    // Three branches meet at (4, 1): one step up, and on each side a diagonal step followed by
    // three straight ones. The separate line on the right is the other path of length 1.
    EXPECT_THAT(PathLengths(image),
                ElementsAre(1, 1, DoubleEq(3 + std::sqrt(2)), DoubleEq(3 + std::sqrt(2))));
    filter.Prune(kThreshold, 3, image);
    // The branch of length 1 is below the limit of 3 and goes, and the two longer ones, about 4.41
    // each, become a single path. The separate line is just as short but stays, as it branches off
    // nothing.
    EXPECT_THAT(PathLengths(image), ElementsAre(1, DoubleEq(6 + 2 * std::sqrt(2))));

    const api::PathList paths = filter.Paths(kThreshold, image);
    // Points come as x, y, z triples: the line runs from (11, 1) to (11, 2) in frame 0. Two paths
    // are left, so index 2 is the first out of range.
    EXPECT_THAT(HXU::ToVector<double>(paths.Points(0)), ElementsAre(11, 1, 0, 11, 2, 0));
    EXPECT_REPORTED(hxheIndexOutOfRange, paths.Points(2));
}

/// Samples of whole numbers with ties, 20 x 7, each channel 1 above the one before, so that all
/// have their maxima in the same places.
api::Image Peaks(hxPixelTypeCode type = hxptGrayFloat)
{
    // Pixel (2, 1) gets (10 + 3 + 14) % 11 = 5 in its first channel. With only eleven different
    // values in 140 pixels, ties are plentiful.
    return PaintImage(type, 20, 7, 1, [](const SamplePlace& at) {
        return (at.x * 5 + at.y * 3 + at.x * at.y * 7) % 11 + at.channel;
    });
}

TEST_F(Filter3DOperator, KeepsTheLocalMaximaAsScipysMaximumFilterFindsThem)
{
    // a >= scipy.ndimage.maximum_filter(a, (height, width), mode="reflect") - tolerance.
    const struct {
        LONG width;
        LONG height;
        double tolerance;
        std::string kept;
    } kCases[] = {
        {3, 3, 0,
         "..#.#.....#..#.#...........#..........#.......#...#......#..#..#....#..#..#....#......."
         ".................#..#..#....#..#..#......#...#......#"},
        {18, 9, 0,
         "..#..........#.............#..........#.......#..........#.....#..........#..........."
         "..................#..........#.....#..........#......."},
        {3, 3, 2,
         "..#.#.#...#..#.#.#......####.......####....#..#...#...#..#..#..#....#..#..#....#......"
         "..................#..#..#....#..#..#..#...#...#..#...#"},
        {0, 0, 0, std::string(140, '#')},
    };
    // Each type is filtered in its own samples; the floor is the range's minimum.
    const struct {
        hxPixelTypeCode type;
        std::size_t channels;
        double floor;
    } kTypes[] = {{hxptGrayFloat, 1, -5}, {hxptGray8, 1, 1}, {hxptRGB16, 3, 2}};
    for (const auto& [width, height, tolerance, kept] : kCases) {
        for (const auto& [type, channels, floor] : kTypes) {
            const api::Image image = Peaks(type);
            const std::vector<double> before = Samples(image);
            image.SetRangeMinimum(floor);
            // Late bound, made with its class under the image, as the alignment library does.
            const auto filter =
                engine.CreateObject(u"HxFilter3D", image.Get(), u"").As<api::Dispatch>();
            // The window has to be set before the call. Filter is given no image here and works on
            // the one the operator was created with.
            filter.Put(u"FilterWidth", width);
            filter.Put(u"FilterHeight", height);
            filter.Put(u"FilterDepth", 1);
            filter.Call(u"Filter", {hxf3LocalMaxima, tolerance});

            std::vector<double> expected = before;
            for (std::size_t i = 0; i < expected.size(); ++i)
                expected[i] = kept[i / channels] == '#' ? before[i] : floor;
            EXPECT_THAT(Samples(image), testing::ElementsAreArray(expected))
                << width << " x " << height << ", type " << type;
        }
    }
}

TEST_F(Filter3DOperator, PutsNaNAboveEveryNumberWhereverItLiesInTheWindow)
{
    // From numpy with NaN sorted last: a NaN is the greatest of its window, and no number in a
    // window with a NaN is a maximum, whichever side the NaN is on. The floor is -1.
    const struct {
        // In the 3 by 3 case the tolerance of 1 keeps the 5, whose window has a maximum of 6, and
        // the last 7, beside an 8. In the 2 by 2 case the window reaches to the left and upwards
        // only, so the 3 is kept although a NaN lies directly to its right.
        LONG width, height;
        double tolerance;
        int imageWidth;
        std::vector<double> samples;
        std::vector<double> kept;
    } kCases[] = {
        {3, 1, 0, 7, {1, NAN, 5, 3, 2, 9, 4}, {-1, NAN, -1, -1, -1, 9, -1}},
        {3, 1, 0, 7, {4, 9, 2, 3, 5, NAN, 1}, {-1, 9, -1, -1, -1, NAN, -1}},
        {3,
         3,
         1,
         4,
         {7, 2, 3, NAN, 1, 6, 2, 4, 5, 0, 8, 7},
         {7, -1, -1, NAN, -1, -1, -1, -1, 5, -1, 8, 7}},
        {2,
         2,
         0,
         4,
         {7, 2, 3, NAN, 1, 6, 2, 4, 5, 0, 8, 7},
         {7, -1, 3, NAN, -1, -1, -1, -1, 5, -1, 8, -1}},
    };
    for (const auto& c : kCases) {
        // hxptNone stands for doubles here: that type is built from its parts, so the same cases
        // run in 32-bit and 64-bit floats.
        for (const hxPixelTypeCode type : {hxptGrayFloat, hxptNone}) {
            const api::Image image =
                type == hxptNone
                    ? MakeImage(MakePixelType(hxpsFloat, hxpcGray, 64, 1), c.imageWidth,
                                int(c.samples.size()) / c.imageWidth, c.samples)
                    : MakeImage(type, c.imageWidth, int(c.samples.size()) / c.imageWidth,
                                c.samples);
            image.SetRangeMinimum(-1);
            const auto filter = Create<api::Filter3D>(u"HxFilter3D");
            filter.SetFilterWidth(c.width);
            filter.SetFilterHeight(c.height);
            filter.Filter(hxf3LocalMaxima, c.tolerance, image);
            const std::vector<double> found = Samples(image);
            // NaN equals nothing, itself included, so two NaNs are matched separately.
            for (std::size_t i = 0; i < c.kept.size(); ++i)
                EXPECT_TRUE(found[i] == c.kept[i] ||
                            (std::isnan(found[i]) && std::isnan(c.kept[i])))
                    << c.width << " x " << c.height << " of " << c.samples[0] << ", sample " << i
                    << " is " << found[i];
        }
    }
}

TEST_F(Filter3DOperator, AWindowFarWiderThanTheImageKeepsTheGreatestOfWholeRowsOrColumns)
{
    // Reflected over and over, such a window holds every sample of its rows or columns. The floor
    // is 0.
    const struct {
        // The rows are 3 1 4 1 5 and 9 2 6 5 3. A wide window keeps their maxima 5 and 9, a tall
        // one the greater sample of each column. The largest LONG also fails a filter that
        // overflows when it adds the window to a position, while 9 by 3 is just enough to cover
        // the whole image from any pixel.
        LONG width, height;
        std::vector<double> kept;
    } kCases[] = {
        {std::numeric_limits<LONG>::max(), 1, {0, 0, 0, 0, 5, 9, 0, 0, 0, 0}},
        {1, std::numeric_limits<LONG>::max(), {0, 0, 0, 0, 5, 9, 2, 6, 5, 0}},
        {std::numeric_limits<LONG>::max(),
         std::numeric_limits<LONG>::max(),
         {0, 0, 0, 0, 0, 9, 0, 0, 0, 0}},
        {9, 3, {0, 0, 0, 0, 0, 9, 0, 0, 0, 0}},
    };
    for (const auto& [width, height, kept] : kCases) {
        const api::Image image = MakeImage(hxptGray8, 5, 2, {3, 1, 4, 1, 5, 9, 2, 6, 5, 3});
        image.SetRangeMinimum(0);
        const auto filter = Create<api::Filter3D>(u"HxFilter3D");
        filter.SetFilterWidth(width);
        filter.SetFilterHeight(height);
        filter.Filter(hxf3LocalMaxima, 0, image);
        EXPECT_EQ(Samples(image), kept) << width << " x " << height;
    }
}

TEST_F(Filter3DOperator, FiltersImagesOfOneFrameOnly)
{
    const api::Image image = Peaks();
    const auto filter = Create<api::Filter3D>(u"HxFilter3D");
    // A new filter starts with a width of 3 and a depth of 1, which is why the other tests need
    // not set the depth.
    EXPECT_EQ(filter.FilterWidth(), 3);
    EXPECT_EQ(filter.FilterDepth(), 1);
    EXPECT_REPORTED(E_INVALIDARG, filter.Filter(hxFilter3DCode(20), 0, image));
    EXPECT_REPORTED(hxheImageDataRefused,
                    filter.Filter(hxf3LocalMaxima, 0, image.CreateDataAccess()));
    // This filter was created without an image, so leaving out the argument leaves it nothing to
    // work on.
    EXPECT_REPORTED(hxheImageRequired, filter.Filter(hxf3LocalMaxima, 0));
    // A depth of 2 is accepted when set and refused only when the filter is run.
    filter.SetFilterDepth(2);
    EXPECT_REPORTED(E_INVALIDARG, filter.Filter(hxf3LocalMaxima, 0, image));
}

} // namespace
} // namespace hx::test
