/*
 * Times colocalization, edge finding along lines and the sampling of moved lines, on painted
 * 16-bit images of 4096 by 4096 pixels. Colocalization is set against a plain loop over the same
 * pixels, and a series of its measurements against a single one. Edge finding is set against a
 * tenth of the lines, and moving one line against moving all. Images are painted before the
 * comparisons begin, and where results could be kept from pass to pass, a threshold or a position
 * changes each time to force new work.
 */
#include "bench/support/ratio.h"
#include "common/values/arrays.h"
#include "interfaces/HxRegionLib/colocalization.h"
#include "interfaces/HxRegionLib/line_profiles.h"
#include "interfaces/HxRegionLib/measure.h"
#include "interfaces/HxRegionLib/measure_ids.h"
#include "interfaces/HxRegionLib/measures.h"
#include "interfaces/HxRegionLib/profile_edges.h"
#include "interfaces/HxRegionLib/regions.h"
#include "interfaces/HxRegionLib/threshold.h"
#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/images.h"

#include <random>

namespace hx::bench {
namespace {

using benchmark::DoNotOptimize;

constexpr LONG kSide = 4096;
constexpr LONG kManyLines = 10'000;
constexpr LONG kLineLength = 200;
constexpr LONG kBarWidth = 20;

api::Engine Engine()
{
    return api::Engine::Create(CLSID_HxApplication);
}

// Fetches a member object by its name and converts it to the given wrapper.
template <class Wrapper>
Wrapper MemberOf(const api::Unknown& parent, std::u16string_view name)
{
    return Engine().MemberObject(parent, name).As<Wrapper>();
}

// An image painted by a function of column and row. The view is kept along with the image, because
// the span points into the memory it gave out. The members depend on each other in this order: the
// view comes from the image, and the span from the view.
struct PaintedImage {
    template <class ValueAt>
    explicit PaintedImage(ValueAt valueAt)
        : image(Engine().Images().Add(u"", kSide, kSide, 1, hxptGray16, hxicfTemporary)),
          view(image.CreateDataAccess()),
          pixels(static_cast<uint16_t*>(view.RowPointer(0, hxdaWrite)), kSide * kSide)
    {
        // Runs through the image as one block, with each row directly behind the last: pixel 4100
        // is column 4 of row 1.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint16_t>(valueAt(i % kSide, i / kSide));
        view.Commit();
    }

    api::Image image;
    api::ImageData view;
    std::span<uint16_t> pixels;
};

PaintedImage Bars()
{
    // Column 25 is in bar 1 and gets 1000, column 45 is in bar 2 and gets 0. A line of 200 pixels
    // covers ten bars, so it meets both rising and falling edges.
    return PaintedImage([](size_t x, size_t) { return x / kBarWidth % 2 * 1000; });
}

// The yardstick: gathers in one pass the sums, squares and products of all pixels, and those of
// the pixels where both values reach the threshold. A value equal to the threshold counts as above
// it.
void SumPlainly(std::span<const uint16_t> first, std::span<const uint16_t> second, double threshold)
{
    double s1 = 0, s2 = 0, s11 = 0, s22 = 0, s12 = 0, a1 = 0, a2 = 0;
    double b1 = 0, b2 = 0, b11 = 0, b22 = 0, b12 = 0;
    double above1 = 0, above2 = 0, both = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        const double p = first[i];
        const double q = second[i];
        s1 += p, s2 += q, s11 += p * p, s22 += q * q, s12 += p * q;
        // The sums cross over: a2 adds up the second image where the first passes, and a1 the
        // first where the second passes.
        if (p >= threshold)
            ++above1, a2 += q;
        if (q >= threshold)
            ++above2, a1 += p;
        if (p >= threshold && q >= threshold)
            ++both, b1 += p, b2 += q, b11 += p * p, b22 += q * q, b12 += p * q;
    }
    // Uses every sum, so that the compiler can't drop part of the loop.
    DoNotOptimize(s1 + s2 + s11 + s22 + s12 + a1 + a2 + b1 + b2 + b11 + b22 + b12 + above1 +
                  above2 + both);
}

/// Noisy stripes that cross: every class of pixel occurs, in runs as in a real image.
struct StripedPair {
    // Lies between the dark stripes, at most 9,999, and the bright ones, at least 30,000, so the
    // noise can't carry a pixel across it.
    static constexpr double kThreshold = 20'000;

    StripedPair()
    {
        coloc.SetSecondImage(second.image);
        SetThresholds(kThreshold);
    }

    void SetThresholds(double both) const { coloc.SetThresholds(HXU::MakeArray({both, both})); }
    // Position 75 is in stripe 1 and gives 30,000 to 39,999. Position 120 is in stripe 2 and gives
    // 0 to 9,999.
    size_t Stripe(size_t at) { return at / 50 % 2 * 30'000 + noise() % 10'000; }

    // Must stand before the images, whose painting draws from it. Its fixed default seed makes the
    // same pictures in each run.
    std::minstd_rand noise;
    const PaintedImage first{[this](size_t x, size_t) { return Stripe(x); }};
    // Depends on x + y, so these stripes run diagonally across the upright ones of the first
    // image.
    const PaintedImage second{[this](size_t x, size_t y) { return Stripe(x + y); }};
    const api::Regions regions = MemberOf<api::Regions>(first.image, u"RegionFeatures");
    const api::Colocalization coloc = MemberOf<api::Colocalization>(regions, u"Colocalization");
};

void ColocalizationStatistics(benchmark::State& state)
{
    const StripedPair pair;
    Variant stats;
    Compare(
        state, {2, "a plain loop"}, [&] { pair.coloc.Compute(0, true, hxclStatsOnly, &stats); },
        [&] { SumPlainly(pair.first.pixels, pair.second.pixels, StripedPair::kThreshold); });
}
HX_BENCHMARK(ColocalizationStatistics);

/// They share one pass over the pixels.
void TenColocalizationMeasurements(benchmark::State& state)
{
    const StripedPair pair;
    const auto threshold = MemberOf<api::Threshold>(pair.regions, u"Threshold");
    // Makes regions of the bright stripes in the first image, for the measurements to work on.
    threshold.SetIntensityRange(-1, HXU::MakeArray({StripedPair::kThreshold, 65'535.0}));
    threshold.Execute();
    const auto measures = MemberOf<api::Measures>(pair.regions, u"Measures");

    // Goes up by one for each call, so that no result of an earlier threshold can be used again.
    // The first 10,000 steps stay within the gap between dark and bright, and the pixels keep
    // their classes.
    double level = StripedPair::kThreshold;
    const auto measureUpTo = [&](LONG last) {
        pair.SetThresholds(++level);
        // Relies on the measurement ids being consecutive. With the Pearson id as the last one,
        // the loop runs once.
        for (LONG id = ID_maRgnColocPearson; id <= last; ++id)
            measures.Item(id).Compute();
    };
    Compare(
        state, {1.5, "one of them"}, [&] { measureUpTo(ID_maRgnColocPearsonAbove); },
        [&] { measureUpTo(ID_maRgnColocPearson); });
}
HX_BENCHMARK(TenColocalizationMeasurements);

void SetLine(const api::Lines& lines, LONG index, LONG shift = 0)
{
    const LONG x = index / kSide * kLineLength + shift;
    const LONG y = index % kSide;
    lines.SetFeaturePoints(index, HXU::MakeArray({x, y, x + kLineLength, y}));
}

api::Lines NewLines(const api::Image& image)
{
    return Engine().CreateObject(u"HxLines", image).As<api::Lines>();
}

/// The outputs exist before the lines, so that every step has to keep them up to date.
void FindEdgesTwice(const api::Image& image, LONG lineCount)
{
    const api::Lines lines = NewLines(image);
    const auto edges = MemberOf<api::ProfileEdges>(MemberOf<api::LineProfiles>(lines, u"Profiles"),
                                                   u"ProfileEdges");
    edges.EdgesAsHxPoints();
    edges.EdgeTicMarksAsHxLines();
    for (LONG index = 0; index < lineCount; ++index)
        SetLine(lines, index);
    // The method changes before each search, so the second can't just return the edges of the
    // first.
    for (const auto method : {hxpefmRisingEdges, hxpefmFallingEdges}) {
        edges.SetEdgeFindingMethod(method);
        DoNotOptimize(edges.FindEdges());
    }
    edges.EdgesAsHxPoints();
}

// Both sides share the image, but each pass makes its own lines, so creating and placing them is
// timed as well.
void GrowthOfEdgeFinding(benchmark::State& state)
{
    const PaintedImage bars = Bars();
    Compare(
        state, kLinearGrowth, [&] { FindEdgesTwice(bars.image, kManyLines); },
        [&] { FindEdgesTwice(bars.image, kManyLines / 10); });
}
HX_BENCHMARK(GrowthOfEdgeFinding);

/// Against sampling all lines again. What remains is the comparison of the others' vertices.
void MovingOneLine(benchmark::State& state)
{
    const PaintedImage bars = Bars();
    const api::Lines lines = NewLines(bars.image);
    for (LONG index = 0; index < kManyLines; ++index)
        SetLine(lines, index);
    const auto profiles = MemberOf<api::LineProfiles>(lines, u"Profiles");
    profiles.SetVirtualWidth(3);
    // Samples all the lines before the timing, so that the first move doesn't pay for them.
    profiles.ProfileValues(0);

    LONG shift = 0;
    const auto moveOne = [&] {
        SetLine(lines, 0, ++shift);
        profiles.ProfileValues(0);
    };
    const auto moveAll = [&] {
        lines.Move(1, 0);
        profiles.ProfileValues(0);
    };
    Compare(state, {0.05, "moving all 10,000"}, moveOne, moveAll);
}
HX_BENCHMARK(MovingOneLine);

} // namespace
} // namespace hx::bench
