/*
 * Checks the distance map, erosion and dilation of the morphology operators on small images,
 * against results listed in the tests or computed by the reference search in Dijkstra. Erode and
 * Dilate overwrite the image they work on, so a test that needs the same input twice paints it
 * afresh, while DistanceMap hands its result back as another image. The operators are reached
 * through an image's Morphology member or through an HxMorpho object, which takes its image at
 * creation or with the call. The float tests add NaN, infinities and negative zero, for which
 * plain comparisons are not enough.
 */
#include "interfaces/host/errors.h"
#include "interfaces/host/morphology.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <queue>

namespace hx::test {
namespace {

using MorphologyOperator = HostTest;
using testing::ElementsAre;

TEST_F(MorphologyOperator, MapsTheCheapestWayToTheBackground)
{
    // The threshold passed below is 50, so the one sample of 50 is background and the 51s around
    // it are object: a sample equal to the threshold belongs to the background.
    const api::Image image = PaintImage(hxptGray8, 21, 21, 1, [](const SamplePlace& at) {
        return at.x == 10 && at.y == 10 ? 50 : 51;
    });
    const auto morphology = MemberOf<api::Morpho>(image.Get(), u"Morphology");
    const api::Image map = morphology.DistanceMap(50, 17, 24, 38, 70, hxicfTemporary);

    // Straight, diagonal and knight's moves cost 17, 24 and 38. (3, 1) takes a knight's move and a
    // straight one, 38 + 17 = 55. (5, 0) would take 5 * 17 = 85 and is cut to the limit of 70. The
    // outside counts as background here, so (10, 3), in the last column, is one straight move from
    // it, and (9, 9) is two, 34.
    const struct {
        int dx;
        int dy;
        double distance;
    } kPlaces[] = {{0, 0, 0},  {1, 0, 17}, {0, 2, 34}, {1, 1, 24},  {2, 1, 38}, {1, 2, 38},
                   {3, 1, 55}, {2, 3, 62}, {5, 0, 70}, {10, 3, 17}, {9, 9, 34}};
    for (const auto& [dx, dy, distance] : kPlaces) {
        for (const auto& [signX, signY] : {std::pair(1, 1), {1, -1}, {-1, 1}, {-1, -1}})
            EXPECT_EQ(PixelAt(map, 10 + signX * dx, 10 + signY * dy)[0], distance) << dx << dy;
    }
    // It is the diagonal cost of 0 that is refused: a threshold of 0 and a limit of -1 are both
    // accepted in CanCountTheOutsideAsObject.
    EXPECT_ERROR(E_INVALIDARG, morphology.DistanceMap(0, 17, 0, 38, -1, hxicfTemporary));
}

TEST_F(MorphologyOperator, ErodesInPlaceAndAnnouncesThat)
{
    const api::Image image = DrawImage({"######", "####7#", "######", ".#####", "######"});
    NotificationRecorder recorder(image.Get());
    Create<api::Morpho>(u"HxMorpho").Erode(image);

    // Each pixel takes the least of its 3 x 3 square, with zeros outside, which blanks the whole
    // border. The single 7 spreads to the inner pixels that touch it, and the gap at the left of
    // the fourth row blanks its neighbours in the second column.
    EXPECT_TRUE(SameImage(image, DrawImage({"......", ".##77.", "..#77.", "..###.", "......"})));
    EXPECT_REPORTED(hxheImageDataRefused,
                    Create<api::Morpho>(u"HxMorpho").Erode(image.CreateDataAccess()));
    EXPECT_THAT(recorder.TakeChanges(), testing::Contains(IHxImage::kIdCurrentFrame));
}

/// The cheapest ways to a background pixel over the 16 moves, within the image alone.
std::vector<double> Dijkstra(const std::vector<std::string_view>& rows, int straight, int diagonal,
                             int knight, int limit)
{
    const int width = int(rows[0].size());
    const int height = int(rows.size());
    // Starting every cost at the limit also caps the search: a way that costs the limit or more is
    // never an improvement, so it is neither stored nor followed.
    std::vector<int> cost(std::size_t(width) * height, limit);
    std::priority_queue<std::pair<int, int>, std::vector<std::pair<int, int>>, std::greater<>> next;
    for (int i = 0; i < width * height; ++i) {
        if (rows[i / width][i % width] == '.')
            next.emplace(cost[i] = 0, i);
    }
    while (!next.empty()) {
        // The entry is copied, not bound by reference, because pop() destroys it.
        const auto [reached, i] = next.top();
        next.pop();
        // A pixel is queued again whenever a cheaper way to it turns up, so dearer entries for it
        // may still be waiting. They are passed over here.
        if (reached > cost[i])
            continue;
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const int x = i % width + dx;
                const int y = i / width + dy;
                // Within two pixels either way, offsets that add up to 3 can only be knight's
                // moves. The offset (0, 0), two pixels straight and two diagonally get 0 and are
                // skipped: they are no single moves.
                const int step = std::abs(dx) + std::abs(dy) == 1         ? straight
                                 : std::abs(dx) == 1 && std::abs(dy) == 1 ? diagonal
                                 : std::abs(dx) + std::abs(dy) == 3       ? knight
                                                                          : 0;
                if (!step || x < 0 || y < 0 || x >= width || y >= height)
                    continue;
                const int j = y * width + x;
                if (reached + step < cost[j])
                    next.emplace(cost[j] = reached + step, j);
            }
        }
    }
    return {cost.begin(), cost.end()};
}

TEST_F(MorphologyOperator, CanCountTheOutsideAsObject)
{
    const std::vector<std::string_view> rows = {"#########", "#########", "##.######",
                                                "#########", "#######.#", "#########"};
    const api::Image image = DrawImage(rows);
    const auto morphology = MemberOf<api::Morpho>(image.Get(), u"Morphology");
    // The final VARIANT_FALSE keeps the outside from being background, which matches Dijkstra,
    // where ways start only from pixels drawn as '.' and never leave the image.
    const api::Image map = morphology.DistanceMap(100, 5, 7, 11, 1000, 0, image, VARIANT_FALSE);
    EXPECT_THAT(Samples(map), testing::ElementsAreArray(Dijkstra(rows, 5, 7, 11, 1000)));

    // Costs by which the cheapest way turns back within the image: from the corner at the bottom
    // left, two knight's moves up and down again.
    const std::vector<std::string_view> edge = {"#####", "#####", "#####", "####."};
    // With costs of 3, 4 and 5, the bottom left corner is 5 + 5 = 10 from the gap by knight's
    // moves, against 4 * 3 = 12 along the row. With 10, 1 and 100, a zigzag of four diagonals wins
    // at 4.
    for (const auto& [straight, diagonal, knight] :
         {std::tuple(3, 4, 5), {1, 1, 1}, {10, 1, 100}, {20, 15, 1}}) {
        const api::Image mask = DrawImage(edge);
        const api::Image turns =
            morphology.DistanceMap(100, straight, diagonal, knight, 1000, 0, mask, VARIANT_FALSE);
        EXPECT_THAT(Samples(turns),
                    testing::ElementsAreArray(Dijkstra(edge, straight, diagonal, knight, 1000)))
            << straight << " " << diagonal << " " << knight;
    }

    // Late bound: no background anywhere leaves the limit, 65535 for a negative one.
    const api::Image objects = DrawImage({"###", "###"});
    const api::Image none = morphology.As<api::Dispatch>()
                                .Call(u"DistanceMap", {0, 1, 1, 1, -1, 0, objects, false})
                                .As<ComPtr<IHxImage>>();
    EXPECT_THAT(Samples(none), testing::Each(65535));
    // Without the last argument the outside is background again, and in an image of two rows every
    // pixel touches it, hence 1 throughout.
    EXPECT_THAT(Samples(morphology.DistanceMap(0, 1, 1, 1, -1, 0, objects)), testing::Each(1));
}

TEST_F(MorphologyOperator, DilatesWithTheCrossAsScipyDoes)
{
    // scipy.ndimage.grey_dilation(a, footprint=cross, mode="reflect").
    const api::Image image = MakeImage(hxptGray8, 4, 3, {1, 9, 3, 0, 4, 0, 2, 7, 5, 6, 0, 1});
    // One pass over the four direct neighbours. The call returns the very image it was given, now
    // dilated.
    EXPECT_EQ(Create<api::Morpho>(u"HxMorpho", image.Get()).Dilate(1, 4), image);
    EXPECT_THAT(Samples(image), ElementsAre(9, 9, 9, 7, 5, 9, 7, 7, 6, 6, 6, 7));
}

TEST_F(MorphologyOperator, PutsNaNAboveEveryNumber)
{
    // From numpy, each window sorted with NaN last: the last of each reflected cross, the first
    // of each 3 x 3 square amid zeros.
    const auto ramp = [] {
        // The cast matters: NAN is a float, and a lambda without a declared return type needs the
        // same type from each return. The 3.5 in the bottom left corner replaces the 20 of the
        // ramp.
        return PaintImage(hxptGrayFloat, 5, 5, 1, [](const SamplePlace& at) {
            if (at.x == 2 && at.y == 2)
                return double(NAN);
            return at.x == 0 && at.y == 4 ? 3.5 : at.y * 5 + at.x;
        });
    };
    const std::vector<double> dilated = {5,   6,  7,  8,  9,   10, 11, NAN, 13, 14, 15, NAN, NAN,
                                         NAN, 19, 16, 21, NAN, 23, 24, 21,  22, 23, 24, 24};
    // NaN loses to any number here: the pixel right of and below the centre has NaN, 13, 14 and
    // larger values in its square and becomes 13. The one left of and below it finds the 3.5 of
    // the corner.
    const std::vector<double> eroded = {0, 0, 0, 0,   0,  0,  0, 1, 2, 0, 0, 5, 6,
                                        7, 0, 0, 3.5, 11, 13, 0, 0, 0, 0, 0, 0};
    const auto morpho = Create<api::Morpho>(u"HxMorpho");
    for (const bool dilate : {true, false}) {
        const api::Image image = ramp();
        if (dilate)
            morpho.Dilate(1, 4, image);
        else
            morpho.Erode(image);
        const std::vector<double> found = Samples(image);
        const std::vector<double>& expected = dilate ? dilated : eroded;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_TRUE(found[i] == expected[i] ||
                        (std::isnan(found[i]) && std::isnan(expected[i])))
                << (dilate ? "dilated" : "eroded") << " sample " << i << " is " << found[i];
        }
    }
    // In rows long enough to be compared many samples at a time, the cross of the NaN alone.
    for (const int width : {12, 17, 40}) {
        const api::Image wide = PaintImage(hxptGrayFloat, width, 3, 1, [](const SamplePlace& at) {
            return at.x == 1 && at.y == 1 ? double(NAN) : at.x;
        });
        morpho.Dilate(1, 4, wide);
        EXPECT_EQ(std::ranges::count_if(Samples(wide), [](double v) { return std::isnan(v); }), 5)
            << width;
    }
}

TEST_F(MorphologyOperator, DilatesFloatsAlikeWhateverTheyHoldElsewhere)
{
    // Floats without NaN or negative zero are dilated as they are, others in doubles. A NaN or a
    // negative zero in a corner sends the whole image the other way; the pixels whose crosses,
    // twice over, miss it must agree to the bit, infinities and fractions among them.
    const int w = 12, h = 9;
    const auto paint = [&](double corner) {
        return PaintImage(hxptGrayFloat, w, h, 1, [=](const SamplePlace& at) {
            if (at.x == 0 && at.y == 0)
                return corner;
            if (at.x == 7 && at.y == 4)
                return -std::numeric_limits<double>::infinity();
            return ((at.x * 37 + at.y * 11) % 19) / 4.0 - 2.0;
        });
    };
    const api::Image plain = paint(1.0);
    Create<api::Morpho>(u"HxMorpho", plain.Get()).Dilate(2, 4);
    for (const double corner : {std::numeric_limits<double>::quiet_NaN(), -0.0}) {
        const api::Image other = paint(corner);
        Create<api::Morpho>(u"HxMorpho", other.Get()).Dilate(2, 4);
        const std::vector<double> a = Samples(plain), b = Samples(other);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Two passes with the cross carry the corner's value at most two steps, to pixels
                // with x + y up to 2. Beyond that, the corner can have no influence on the result.
                if (x + y > 2) {
                    const auto i = std::size_t(y * w + x);
                    ASSERT_EQ(a[i], b[i]) << x << ", " << y;
                }
            }
        }
    }
}

} // namespace
} // namespace hx::test
