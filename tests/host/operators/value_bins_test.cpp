#include "interfaces/host/histogram.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

#include <limits>
#include <map>
#include <vector>

namespace hx::test {
namespace {

using HistogramBins = HostTest;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
/// The negative float nearest 0.
constexpr double kBelowZero = -1.401298464324817e-45;

struct BinCase {
    const char* name;
    LONG type;
    int width;
    int height;
    std::vector<double> samples;
    /// numpy.histogram of the finite samples as float64: the populations of the bins that are not
    /// empty, for each count of bins.
    std::map<int, std::map<int, LONG>> populations;
};

TEST_F(HistogramBins, CountAsNumpyDoesSamplesOnTheEdgesAndPastThoseThatAreNotFinite)
{
    // Rows of floats longer than four samples, which are taken four at a time where the processor
    // can, with samples on and beside the edges of the bins, at every place of a row, and NaN and
    // infinities that no bin counts; and bytes, whose values are counted before their bins are
    // found.
    const BinCase kCases[] = {
        {"edges of 7 and of 1000 bins from -2 to 5",
         hxptGrayFloat,
         9,
         3,
         {-2.0,       5.0,       0.0,       kBelowZero, kNaN,       1.0,        2.0,
          3.0,        kInfinity, -1.0,      4.0,        -kInfinity, 0.9999999,  1.0000001,
          2.5,        kNaN,      3.9999998, 4.0000005,  4.9999995,  -1.9999999, 0.5,
          -kInfinity, 3.0,       1.5,       2.0000002,  kBelowZero, -0.0},
         {{7, {{0, 2}, {1, 3}, {2, 4}, {3, 3}, {4, 3}, {5, 3}, {6, 4}}},
          {1000,
           {{0, 2},
            {142, 1},
            {285, 4},
            {357, 1},
            {428, 3},
            {500, 1},
            {571, 2},
            {642, 1},
            {714, 2},
            {857, 3},
            {999, 2}}}}},
        // Samples on an edge whose scaled offset falls short of the bin's number.
        {"edges that scaling puts a bin too low",
         hxptGrayFloat,
         7,
         1,
         {-2.654228448867798, 1.5798841714859009, -1.242857575416565, 0.16851329803466797, kNaN,
          -1.242857575416565, 0.16851329803466797},
         {{3, {{0, 1}, {1, 2}, {2, 3}}}}},
        // One value so large that a half either side of it is the value itself: the bins span the
        // nearest doubles around it, whose inner edges fall on the value itself, so that it is
        // counted in the last.
        {"one value too large to widen by a half",
         hxptGrayFloat,
         3,
         2,
         {1e20, 1e20, 1e20, 1e20, 1e20, 1e20},
         {{3, {{2, 6}}}, {1, {{0, 6}}}}},
        // Bytes on either side of the edges, each value counted and then binned.
        {"bytes beside the edges of 7 and of 256 bins from 3 to 250",
         hxptGray8,
         6,
         3,
         {3, 250, 38, 39, 73, 74, 108, 109, 143, 144, 178, 179, 213, 214, 249, 3, 128, 128},
         {{7, {{0, 3}, {1, 2}, {2, 2}, {3, 5}, {4, 2}, {5, 2}, {6, 2}}},
          {256,
           {{0, 2},
            {36, 1},
            {37, 1},
            {72, 1},
            {73, 1},
            {108, 1},
            {109, 1},
            {129, 2},
            {145, 1},
            {146, 1},
            {181, 1},
            {182, 1},
            {217, 1},
            {218, 1},
            {254, 1},
            {255, 1}}}}},
    };
    for (const BinCase& test : kCases) {
        const api::Image image = MakeImage(test.type, test.width, test.height, test.samples);
        const auto histogram = MemberOf<api::Histogram>(image.Raw(), u"Histogram");
        for (const auto& [bins, populations] : test.populations) {
            histogram.SetBinCount(bins);
            for (int bin = 0; bin < bins; ++bin) {
                const auto found = populations.find(bin);
                EXPECT_EQ(histogram.BinPopulation(bin, hxhiAllChannels),
                          found == populations.end() ? 0 : found->second)
                    << test.name << ": bin " << bin << " of " << bins;
            }
        }
    }
}

TEST_F(HistogramBins, SpanDoublesFarBelowAndFarAbove0)
{
    // From -1.5e308 to 1.5e308, a span beyond any double: four equal bins by construction, the
    // lower ends -1.5e308, -0.75e308, 0 and 0.75e308 (numpy.histogram overflows here).
    const api::Image image = MakeImage(MakePixelType(hxpsFloat, hxpcGray, 64, 1), 6, 1,
                                       {-1.5e308, 1.5e308, 0, 1e308, -1e308, 0.5e308});
    const auto histogram = MemberOf<api::Histogram>(image.Raw(), u"Histogram");
    histogram.SetBinCount(4);
    const double kEdges[] = {-1.5e308, -0.75e308, 0, 0.75e308};
    const LONG kPopulations[] = {2, 0, 2, 2};
    for (int bin = 0; bin < 4; ++bin) {
        EXPECT_DOUBLE_EQ(histogram.BinValue(bin), kEdges[bin]) << bin;
        EXPECT_EQ(histogram.BinPopulation(bin, hxhiAllChannels), kPopulations[bin]) << bin;
    }
}

TEST_F(HistogramBins, CountAPlaneOfManyWordsAsNumpyDoes)
{
    // 327,680 words from 17 to 60,017, so many that each value is counted before its bin is found.
    const api::Image image = PaintImage(hxptGray16, 640, 512, 1, [](const SamplePlace& at) {
        return double((at.x * 7919 + at.y * 104729) % 60001 + 17);
    });
    const auto histogram = MemberOf<api::Histogram>(image.Raw(), u"Histogram");
    // numpy.histogram of the samples as float64.
    histogram.SetBinCount(7);
    const LONG kSevenBins[] = {46816, 46815, 46807, 46804, 46807, 46813, 46818};
    for (int bin = 0; bin < 7; ++bin)
        EXPECT_EQ(histogram.BinPopulation(bin, hxhiAllChannels), kSevenBins[bin]) << bin;
    histogram.SetBinCount(1000);
    const std::pair<int, LONG> kSomeOf1000[] = {{0, 327},   {1, 329},   {499, 323},
                                                {500, 331}, {998, 326}, {999, 341}};
    for (const auto& [bin, population] : kSomeOf1000)
        EXPECT_EQ(histogram.BinPopulation(bin, hxhiAllChannels), population) << bin;
}

} // namespace
} // namespace hx::test
