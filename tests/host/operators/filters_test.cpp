#include "interfaces/host/edges.h"
#include "interfaces/host/enhance.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/morphology.h"
#include "tests/support/host.h"
#include "tests/support/images.h"
#include "tests/support/process.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numeric>

namespace hx::test {
namespace {

using Filters = HostTest;

/// Whole numbers with no symmetry, as float samples.
api::Image Fixture(int width, int height)
{
    return PaintImage(hxptGrayFloat, width, height, 1, [](const SamplePlace& at) {
        return (at.x * at.x * 3 + at.y * 7 + at.x * at.y) % 23;
    });
}

struct Operators {
    api::Edges edges;
    api::Enhance enhance;
    api::Morpho morpho;
};

struct FilterCase {
    const char* name;
    std::function<void(const Operators&)> run;
    /// From scipy.ndimage (mode "reflect") or OpenCV (BORDER_REFLECT) in float64, stored as
    /// float32: the sum of all samples, and those at the corners, the middle and (3, 5).
    double sum;
    std::array<double, 6> samples;
};

const FilterCase kFilters[] = {
    {"Sobel",
     [](const Operators& op) { op.edges.Sobel(); },
     2788.419566,
     {31.7804966, 50.1198578, 43.0813179, 32.6496544, 42.1900444, 34}},
    {"Laplace 3",
     [](const Operators& op) { op.edges.Laplace(1, 3, 100); },
     0,
     {10, 29, 26, 11, 29, 29}},
    {"Laplace 5",
     [](const Operators& op) { op.edges.Laplace(1, 5, 100); },
     0,
     {572, 342, 336, 344, -76, -30}},
    {"Laplace 3 twice at 50",
     [](const Operators& op) { op.edges.Laplace(2, 3, 50); },
     476.5,
     {-1, -58, -55.5, 1, -88, -88}},
    {"LocalVariance 3",
     [](const Operators& op) { op.edges.LocalVariance(3, 3); },
     3606.345691,
     {14.4691362, 50, 43.5555573, 15.2839508, 42.2469139, 60.0246925}},
    {"LocalVariance 5",
     [](const Operators& op) { op.edges.LocalVariance(5, 5); },
     3812.662395,
     {42.3936005, 48.3583984, 41.6896019, 32.9183998, 50.1823997, 41.8143997}},
    {"LocalVariance 7",
     [](const Operators& op) { op.edges.LocalVariance(7, 7); },
     3880.565609,
     {45.0429001, 43.8125763, 39.6201591, 44.3265305, 48.0433159, 44.2490616}},
    {"LocalVariance 4 x 6",
     [](const Operators& op) { op.edges.LocalVariance(4, 6); },
     3846.276073,
     {41.6666679, 49.4166679, 37.8541679, 42.2482643, 46.5815964, 45.734375}},
    {"LowPass 5",
     [](const Operators& op) { op.enhance.LowPass(1, 5, 100); },
     952.9999981,
     {8.92000008, 10.04, 11.4799995, 11.04, 11.2399998, 12.1599998}},
    {"LowPass 9 twice at 50",
     [](const Operators& op) { op.enhance.LowPass(2, 9, 50); },
     952.9999976,
     {5.14449024, 5.65721703, 7.16156054, 8.05159283, 9.48780632, 9.55265999}},
    {"Median 2",
     [](const Operators& op) { op.enhance.Median(1, 2, 100); },
     1223,
     {0, 13, 19, 11, 12, 11}},
    {"Median 3",
     [](const Operators& op) { op.enhance.Median(1, 3, 100); },
     913,
     {3, 6, 5, 10, 12, 11}},
    {"Median 4",
     [](const Operators& op) { op.enhance.Median(1, 4, 100); },
     979,
     {7, 8, 13, 11, 11, 12}},
    {"Median 5 twice",
     [](const Operators& op) { op.enhance.Median(2, 5, 100); },
     929,
     {7, 9, 12, 10, 11, 11}},
    {"Dilate twice",
     [](const Operators& op) { op.morpho.Dilate(2, 4); },
     1833,
     {14, 18, 19, 21, 22, 22}},
};

testing::AssertionResult Agrees(const api::Image& image, double sum,
                                const std::array<double, 6>& samples)
{
    const int width = image.Width();
    const int height = image.Height();
    const std::vector<double> all = Samples(image);
    const double total = std::accumulate(all.begin(), all.end(), 0.0);
    if (std::abs(total - sum) > 1e-5 * (1 + std::abs(sum)))
        return testing::AssertionFailure() << "the sum is " << total << ", not " << sum;
    const std::pair<int, int> kPlaces[] = {
        {0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}, {width / 2, height / 2},
        {3, 5}};
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto [x, y] = kPlaces[i];
        const double found = all[std::size_t(y) * width + x];
        if (std::abs(found - samples[i]) > 1e-6 * (1 + std::abs(samples[i])))
            return testing::AssertionFailure()
                   << "(" << x << ", " << y << ") is " << found << ", not " << samples[i];
    }
    return testing::AssertionSuccess();
}

TEST_F(Filters, AgreeWithScipyAndOpenCV)
{
    for (const FilterCase& test : kFilters) {
        const api::Image image = Fixture(11, 8);
        // Made under the image, which stands in for the missing argument.
        const Operators operators = {Create<api::Edges>(u"HxEdges", image.Get()),
                                     Create<api::Enhance>(u"HxEnhance", image.Get()),
                                     Create<api::Morpho>(u"HxMorpho", image.Get())};
        test.run(operators);
        EXPECT_TRUE(Agrees(image, test.sum, test.samples)) << test.name;
    }
}

TEST_F(Filters, TheVarianceOfWholeNumbersIsThatOfAnyOtherSamplesBitForBit)
{
    // Whole numbers are filtered from the floats themselves, summed in floats while they are
    // small and in doubles beyond, other samples in doubles. One sample of a half in a corner
    // sends the whole image the other way; the windows that miss it must agree to the bit. Samples
    // up to 1023 are the largest that a 3 x 3 window sums in floats.
    const int w = 40, h = 30;
    const auto paint = [&](bool withHalf, int largest) {
        return PaintImage(hxptGrayFloat, w, h, 1, [=](const SamplePlace& at) {
            if (withHalf && at.x == 0 && at.y == 0)
                return 0.5;
            return double((at.x * 7919 + at.y * 104729 + at.x * at.y * 31) % largest);
        });
    };
    const struct {
        int width, height, largest;
    } kCases[] = {{3, 3, 256},     {3, 3, 1024},    {4, 6, 256},
                  {3, 3, 1000003}, {4, 6, 1000003}, {7, 5, 1000003}};
    for (const auto& [width, height, largest] : kCases) {
        const api::Image whole = paint(false, largest);
        const api::Image other = paint(true, largest);
        const auto edges = Create<api::Edges>(u"HxEdges");
        edges.LocalVariance(width, height, whole);
        edges.LocalVariance(width, height, other);
        const std::vector<double> a = Samples(whole), b = Samples(other);
        int compared = 0;
        for (int y = height; y < h; ++y)
            for (int x = width; x < w; ++x) {
                const auto i = std::size_t(y * w + x);
                ASSERT_EQ(a[i], b[i]) << width << " x " << height << " at " << x << ", " << y;
                ++compared;
            }
        EXPECT_GT(compared, 0);
    }
}

TEST_F(Filters, TheMedianTakesLargeWindowsOfFloats)
{
    const api::Image image = Fixture(64, 64);
    const auto enhance = engine.CreateObject(u"HxEnhance", image.Get()).As<api::Dispatch>();
    EXPECT_EQ(api::Image::Query(enhance.Call(u"Median", {1, 31, 100})), image);
    EXPECT_TRUE(Agrees(image, 42709, {11, 10, 11, 10, 10, 11}));
}

TEST_F(Filters, TallImagesAreFilteredWithoutSeams)
{
    // From scipy: the sum, and samples at the corners and across rows 63 to 65 and 127 to 128.
    const struct {
        const char* name;
        std::function<void(const api::Image&)> run;
        double sum;
        std::array<double, 7> samples;
    } kCases[] = {
        {"Sobel",
         [this](const api::Image& image) { Create<api::Edges>(u"HxEdges").Sobel(image); },
         87431.76843,
         {31.7804966, 29.1547604, 8.94427204, 16.4924221, 37.5765877, 32.8024406, 62.177166}},
        {"LocalVariance 7",
         [this](const api::Image& image) {
             Create<api::Edges>(u"HxEdges").LocalVariance(7, 7, image);
         },
         124841.8669,
         {45.0429001, 22.0199909, 41.6842995, 40.8671379, 46.0316544, 43.2036667, 50.9204483}},
    };
    const std::pair<int, int> kPlaces[] = {{0, 0},   {19, 149}, {5, 63}, {5, 64},
                                           {6, 127}, {7, 128},  {0, 149}};
    for (const auto& [name, run, sum, samples] : kCases) {
        const api::Image image = Fixture(20, 150);
        run(image);
        const std::vector<double> all = Samples(image);
        EXPECT_NEAR(std::accumulate(all.begin(), all.end(), 0.0), sum, 1e-3) << name;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const auto [x, y] = kPlaces[i];
            EXPECT_FLOAT_EQ(all[std::size_t(y) * 20 + x], samples[i])
                << name << " " << x << ", " << y;
        }
    }
}

TEST_F(Filters, TheMedianOfLargeImagesHasNoSeamsAndPutsNaNAboveNumbers)
{
    // From numpy: the sample of rank n / 2 of each reflected window sorted with NaN last, the
    // plain median of 31 also from scipy. The gaps are NaN in a block across columns 200 to 259
    // from row 100, and NaN, infinity and -infinity scattered as (5 x + 3 y) % 17 is 0, 1 or 2.
    const struct {
        int size;
        bool gaps;
        int nans;
        int infinities;
        double finiteSum;
        std::array<double, 11> samples;
    } kCases[] = {
        {31, false, 0, 0, 474662, {11, 10, 10, 11, 11, 11, 11, 10, 10, 10, 10}},
        {3, true, 2999, 6, 480771, {11, NAN, 15, 20, 14, 10, 12, 14, 17, NAN, 8}},
        {4, true, 3044, 1, 512199, {11, 22, 15, 20, 15, 12, 15, 14, 11, NAN, 16}},
        {5, true, 2996, 21, 479162, {11, 22, 20, 22, 12, 14, 12, 14, 11, NAN, 16}},
    };
    const std::pair<int, int> kPlaces[] = {{0, 0},     {200, 100}, {259, 99},  {199, 149},
                                           {127, 127}, {128, 128}, {127, 128}, {128, 127},
                                           {255, 20},  {256, 140}, {299, 149}};
    constexpr int kWidth = 300;
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    for (const auto& [size, gaps, nans, infinities, finiteSum, samples] : kCases) {
        const api::Image image =
            PaintImage(hxptGrayFloat, kWidth, 150, 1, [gaps](const SamplePlace& at) -> double {
                const int scatter = (at.x * 5 + at.y * 3) % 17;
                if (gaps && (scatter == 0 || (at.x >= 200 && at.x < 260 && at.y >= 100)))
                    return NAN;
                if (gaps && scatter < 3)
                    return scatter == 1 ? kInfinity : -kInfinity;
                return (at.x * at.x * 3 + at.y * 7 + at.x * at.y) % 23;
            });
        Create<api::Enhance>(u"HxEnhance").Median(1, size, 100, image);
        const std::vector<double> all = Samples(image);
        EXPECT_EQ(std::ranges::count_if(all, [](double v) { return std::isnan(v); }), nans) << size;
        EXPECT_EQ(std::ranges::count(all, kInfinity), infinities) << size;
        double sum = 0;
        for (const double value : all)
            sum += std::isfinite(value) ? value : 0;
        EXPECT_EQ(sum, finiteSum) << size;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const auto [x, y] = kPlaces[i];
            const double found = all[std::size_t(y) * kWidth + x];
            EXPECT_TRUE(found == samples[i] || (std::isnan(found) && std::isnan(samples[i])))
                << size << " at " << x << ", " << y << ": " << found;
        }
    }
}

TEST_F(Filters, TheMedianOfWindowsWiderThanTheImageReflectsItAgainAndAgain)
{
    // Worked by hand from the definition: reflected as often as the window reaches. The larger
    // windows from Python, counting for each sample the reflected places where the window finds
    // it. A window of 100000 holds more samples than 32 bits count.
    const struct {
        int size;
        int width;
        int height;
        std::vector<double> samples;
        std::vector<double> medians;
    } kCases[] = {
        {7, 1, 1, {9}, {9}},
        {4, 2, 1, {1, 4}, {4, 4}},
        {8, 1, 3, {1, 5, 2}, {2, 2, 2}},
        {9, 3, 2, {3, 1, 7, 2, 8, 5}, {5, 3, 3, 5, 5, 3}},
        {13, 3, 2, {3, 1, 7, 2, 8, 5}, {3, 5, 5, 3, 3, 5}},
        {301, 3, 2, {3, 1, 7, 2, 8, 5}, {3, 5, 5, 3, 3, 5}},
        {3001, 3, 2, {3, 1, 7, 2, 8, 5}, {3, 3, 5, 3, 5, 5}},
        {20001, 3, 2, {3, 1, 7, 2, 8, 5}, {5, 3, 3, 5, 5, 3}},
        {20002, 3, 2, {3, 1, 7, 2, 8, 5}, {5, 5, 3, 5, 5, 3}},
        {4097, 4, 3, {6, 0, 9, 4, 1, 8, 2, 7, 3, 5, 11, 10}, {5, 5, 6, 6, 5, 5, 6, 6, 5, 5, 6, 6}},
        {100000, 2, 1, {1, 4}, {4, 4}},
        {100001, 1, 3, {1, 5, 2}, {2, 2, 2}},
    };
    for (const auto& [size, width, height, samples, medians] : kCases) {
        for (const hxPixelTypeCode type : {hxptGray8, hxptGrayFloat}) {
            const api::Image image = MakeImage(type, width, height, samples);
            Create<api::Enhance>(u"HxEnhance").Median(1, size, 100, image);
            EXPECT_EQ(Samples(image), medians) << size << " " << type;
        }
    }
}

using FiltersDeathTest = HostTest;

TEST_F(FiltersDeathTest, TheMedianOfAWindowFarWiderThanTheImageTakesMemoryByTheImage)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "The sanitizer's shadow memory exceeds any limit of address space.";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The windows of 20001 reach 20016 x 20016 reflected places, each sample 1.5 million times:
    // held one by one, those places would take 17 GB. The medians are from Python.
    const auto median = [this] {
        const api::Image image = Fixture(16, 16);
        LimitAddressSpaceTo(std::size_t{256} << 20);
        Create<api::Enhance>(u"HxEnhance").Median(1, 20001, 100, image);
        const std::vector<double> medians = Samples(image);
        LeaveRemovingScratchFolders(std::ranges::count(medians, 11) == 16 * 16);
    };
    EXPECT_EXIT(median(), testing::ExitedWithCode(0), "");
#endif
}

TEST_F(Filters, IntegerResultsAreRoundedAndHeldWithinTheirType)
{
    // One bright pixel: the Sobel length beside it is 2 x 255, the Laplacian on it -4 x 255.
    for (const auto& [type, top] : {std::pair(hxptGray8, 255.0), {hxptGray16, 65535.0}}) {
        const auto bright = [&](const SamplePlace& at) { return at.x == 2 && at.y == 2 ? top : 0; };
        const api::Image sobel = PaintImage(type, 5, 5, 1, bright);
        Create<api::Edges>(u"HxEdges").Sobel(sobel);
        EXPECT_EQ(PixelAt(sobel, 1, 2)[0], top);
        EXPECT_EQ(PixelAt(sobel, 2, 2)[0], 0);

        const api::Image laplace = PaintImage(type, 5, 5, 1, bright);
        Create<api::Edges>(u"HxEdges").Laplace(1, 3, 50, laplace);
        EXPECT_EQ(PixelAt(laplace, 2, 2)[0], 0);
        // 0 + 0.5 x top, whose half is rounded to even.
        EXPECT_EQ(PixelAt(laplace, 2, 1)[0], std::nearbyint(top / 2));
    }
    // A window of 2 spans the offsets -1 and 0: the mean of 2 and 3 is 2.5, rounded to 2.
    const api::Image pairs = MakeImage(hxptGray8, 3, 1, {2, 3, 5});
    Create<api::Enhance>(u"HxEnhance").LowPass(1, 2, 100, pairs);
    EXPECT_THAT(Samples(pairs), testing::ElementsAre(2, 2, 4));
}

TEST_F(Filters, LaplaceOfFloatsIsSummedExactlyWhateverTheirSize)
{
    // The cross about the middle of 3 x 3: above, below, left, right and the middle itself. The
    // exact sum rounded to a float, as doubles give it; summed in floats, the first would end
    // 4 lower. 0.25 is no whole number.
    const struct {
        std::array<double, 5> cross;
        float expected;
    } kCases[] = {{{29159648, 14204478, 9166042, 27773090, 8623221}, 45810376.0f},
                  {{3.25, 3.25, 3.25, 3.25, 0.25}, 12.0f},
                  {{1, 1, 1, 1, 3}, -8.0f}};
    const std::pair<int, int> kCross[] = {{1, 0}, {1, 2}, {0, 1}, {2, 1}, {1, 1}};
    for (const auto& c : kCases) {
        const api::Image image = PaintImage(hxptGrayFloat, 3, 3, 1, [&](const SamplePlace& at) {
            const auto place = std::ranges::find(kCross, std::pair(at.x, at.y));
            return place == std::end(kCross) ? 0.0 : c.cross[std::size_t(place - kCross)];
        });
        Create<api::Edges>(u"HxEdges").Laplace(1, 3, 100, image);
        EXPECT_EQ(PixelAt(image, 1, 1)[0], c.expected) << c.cross[0];
    }
}

TEST_F(Filters, ANaNOrAnInfinityReachesOnlyTheWindowsThatHoldIt)
{
    // From numpy over reflected windows: how many results are NaN, +infinity and -infinity, and
    // the sum of the finite ones. A window with both infinities sums to NaN, and one with either
    // has no variance. Row 64 is where the variance starts a band of rows.
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    using Special = std::tuple<int, int, double>;
    const struct {
        bool variance;
        int width, height;
        std::vector<Special> special;
        int imageHeight;
        int nans, above, below;
        double finiteSum;
    } kCases[] = {
        {false, 3, 3, {{4, 3, NAN}}, 8, 9, 0, 0, 857.5555513},
        {false, 4, 4, {{4, 3, kInfinity}}, 8, 0, 16, 0, 763.125},
        {false, 3, 3, {{4, 3, kInfinity}, {5, 3, -kInfinity}}, 8, 6, 3, 3, 819.4444406},
        {true, 3, 3, {{4, 3, NAN}}, 8, 9, 0, 0, 3214.024703},
        {true, 5, 2, {{0, 7, -kInfinity}}, 8, 3, 0, 0, 3357.239998},
        {true, 3, 3, {{7, 64, kInfinity}}, 150, 9, 0, 0, 113154.2967},
    };
    for (const auto& c : kCases) {
        const int imageWidth = c.imageHeight > 8 ? 20 : 11;
        const api::Image image =
            PaintImage(hxptGrayFloat, imageWidth, c.imageHeight, 1, [&](const SamplePlace& at) {
                for (const auto& [x, y, value] : c.special) {
                    if (at.x == x && at.y == y)
                        return value;
                }
                return double((at.x * at.x * 3 + at.y * 7 + at.x * at.y) % 23);
            });
        if (c.variance)
            Create<api::Edges>(u"HxEdges").LocalVariance(c.width, c.height, image);
        else
            Create<api::Enhance>(u"HxEnhance").LowPass(1, c.width, 100, image);
        const std::vector<double> all = Samples(image);
        double sum = 0;
        for (const double value : all)
            sum += std::isfinite(value) ? value : 0;
        const std::string name =
            fmt::format("{} {} x {} at {}, {}", c.variance ? "variance" : "mean", c.width, c.height,
                        std::get<0>(c.special[0]), std::get<1>(c.special[0]));
        EXPECT_EQ(std::ranges::count_if(all, [](double v) { return std::isnan(v); }), c.nans)
            << name;
        EXPECT_EQ(std::ranges::count(all, kInfinity), c.above) << name;
        EXPECT_EQ(std::ranges::count(all, -kInfinity), c.below) << name;
        EXPECT_NEAR(sum, c.finiteSum, 1e-4) << name;
    }
}

TEST_F(Filters, TheVarianceOf32BitSamplesIsExact)
{
    // From Python's exact fractions over reflected windows, rounded half to even and held within
    // the type: the sum, and the samples at (0, 0) and (1, 2). In doubles, the squares of samples
    // of 3 x 10^9 lose their last digits. A window wider or taller than the image reflects it over
    // and over.
    enum Kind { kFlat, kNear, kStep, kWide };
    const struct {
        Kind kind;
        int width, height;
        double sum;
        std::array<double, 2> samples;
    } kCases[] = {
        {kFlat, 3, 3, 0, {0, 0}},
        {kNear, 3, 3, 59, {2, 2}},
        {kNear, 2, 4, 54, {2, 2}},
        {kStep, 6, 5, 120, {0, 3}},
        {kWide, 2, 4, 114141216037, {410123252, 4294967295}},
        {kNear, 3, 11, 60, {2, 2}},
        {kNear, 1, 100001, 60, {2, 2}},
        {kStep, 7, 1, 140, {3, 5}},
        {kStep, 20001, 3, 180, {6, 6}},
    };
    for (const auto& c : kCases) {
        const api::Image image = PaintImage(hxptGray32, 6, 5, 1, [&](const SamplePlace& at) {
            switch (c.kind) {
            case kFlat:
                return 3e9;
            case kNear:
                return 3e9 + (at.x * 7 + at.y * 3) % 5;
            case kStep:
                return at.x < 3 ? 4294967295.0 : 4294967290.0;
            default:
                return double((at.x * 2654435761 + at.y * 40503) % 4294967296);
            }
        });
        Create<api::Edges>(u"HxEdges").LocalVariance(c.width, c.height, image);
        const std::vector<double> all = Samples(image);
        EXPECT_EQ(std::accumulate(all.begin(), all.end(), 0.0), c.sum) << c.kind;
        EXPECT_EQ(all[0], c.samples[0]) << c.kind;
        EXPECT_EQ(all[2 * 6 + 1], c.samples[1]) << c.kind;
    }
}

TEST_F(Filters, AWindowOfOneSampleKeepsItAsItsMeanAndHasNoVariance)
{
    // By definition: the mean of one sample is that sample, bit for bit, and its variance is 0,
    // or NaN for a sample that is no number or infinite. Summed by running sums, large samples of
    // doubles and of several channels came out a few units in the last place away, and their
    // variance as thousands.
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const auto sample = [&](const SamplePlace& at) {
        if (at.x == 3 && at.y == 2)
            return at.channel == 0 ? NAN : kInfinity;
        return std::sin(at.x * 7 + at.y * 13 + at.channel * 3) * 3e10;
    };
    for (const Variant& type :
         {Variant(MakePixelType(hxpsFloat, hxpcGray, 64, 1).Raw()),
          Variant(MakePixelType(hxpsFloat, hxpcRGB, 64, 3).Raw()), Variant(hxptRGBFloat)}) {
        const api::Image mean = PaintImage(type, 12, 9, 1, sample);
        const std::vector<double> before = Samples(mean);
        Create<api::Enhance>(u"HxEnhance").LowPass(1, 1, 100, mean);
        const std::vector<double> after = Samples(mean);
        for (std::size_t i = 0; i < before.size(); ++i)
            ASSERT_TRUE(after[i] == before[i] || (std::isnan(after[i]) && std::isnan(before[i])))
                << "sample " << i << " is " << after[i] << ", not " << before[i];

        const api::Image variance = PaintImage(type, 12, 9, 1, sample);
        Create<api::Edges>(u"HxEdges").LocalVariance(1, 1, variance);
        const std::vector<double> spread = Samples(variance);
        for (std::size_t i = 0; i < before.size(); ++i)
            ASSERT_TRUE(std::isfinite(before[i]) ? spread[i] == 0 : std::isnan(spread[i]))
                << "sample " << i << " has a variance of " << spread[i];
    }
}

TEST_F(Filters, WorkOnTheCurrentFrameChannelByChannel)
{
    const api::Image image =
        MakeImage(hxptRGB8, 3, 1, {9, 0, 5, 0, 7, 5, 0, 0, 5, 1, 1, 1, 2, 2, 2, 3, 3, 3});
    image.SetCurrentFrame(0);
    Create<api::Morpho>(u"HxMorpho").Dilate(1, 4, image);
    EXPECT_THAT(Samples(image),
                testing::ElementsAre(9, 7, 5, 9, 7, 5, 0, 7, 5, 1, 1, 1, 2, 2, 2, 3, 3, 3));
}

TEST_F(Filters, TheMedianOfSmallWindowsKeepsWideIntegerChannelsApart)
{
    // From scipy, channel by channel: the sum, and the samples at (3, 2) and (6, 0).
    const struct {
        int size;
        std::array<std::array<double, 3>, 3> channels;
    } kCases[] = {
        {3, {{{724000, 24000, 32000}, {652035, 32001, 22001}, {772070, 22002, 10002}}}},
        {5, {{{686000, 22000, 14000}, {658035, 18001, 22001}, {824070, 24002, 22002}}}},
    };
    constexpr int kWidth = 7;
    for (const auto& [size, channels] : kCases) {
        const api::Image image = PaintImage(hxptRGB16, kWidth, 5, 1, [](const SamplePlace& at) {
            return ((at.x * at.x * 3 + at.y * 7 + at.x * at.y + at.channel * 5) % 23) * 2000 +
                   at.channel;
        });
        Create<api::Enhance>(u"HxEnhance").Median(1, size, 100, image);
        const std::vector<double> all = Samples(image);
        for (int c = 0; c < 3; ++c) {
            double sum = 0;
            for (std::size_t i = std::size_t(c); i < all.size(); i += 3)
                sum += all[i];
            EXPECT_EQ(sum, channels[c][0]) << size << " " << c;
            EXPECT_EQ(all[(2 * kWidth + 3) * 3 + c], channels[c][1]) << size << " " << c;
            EXPECT_EQ(all[6 * 3 + c], channels[c][2]) << size << " " << c;
        }
    }
}

TEST_F(Filters, RefuseViewsAndUnknownSizes)
{
    const api::Image image = Fixture(5, 3);
    const auto edges = Create<api::Edges>(u"HxEdges");
    const auto enhance = Create<api::Enhance>(u"HxEnhance");
    const auto morpho = Create<api::Morpho>(u"HxMorpho");
    EXPECT_REPORTED(hxheImageDataRefused, edges.Sobel(image.CreateDataAccess()));
    EXPECT_REPORTED(hxheImageRequired, enhance.Median(1, 3, 100));
    EXPECT_REPORTED(E_INVALIDARG, edges.Laplace(1, 4, 100, image));
    EXPECT_REPORTED(E_INVALIDARG, edges.LocalVariance(0, 3, image));
    EXPECT_REPORTED(E_INVALIDARG, enhance.LowPass(0, 3, 100, image));
    EXPECT_REPORTED(E_INVALIDARG, enhance.Median(1, 0, 100, image));
    EXPECT_REPORTED(E_INVALIDARG, morpho.Dilate(1, 8, image));
}

} // namespace
} // namespace hx::test
