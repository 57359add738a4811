/*
 * Derives the settings of pattern matching from edges that one profile already has. The
 * constructor cuts a window of values around each example, averages the windows into a pattern and
 * correlates each window with it. BadExamples comes first: its caller removes what it lists and
 * builds a new tuner until the list is empty, and then calls Tune. Tune compares the examples with
 * other places that resemble the pattern, and chooses the flags, the size weighting and finally
 * the threshold, which depends on both.
 */
#include "HxRegionLib/profiles/edges/example_tuning.h"

#include "HxRegionLib/profiles/profile_numerics.h"
#include "platform/base/flags.h"

#include <numbers>

namespace hx::region {
namespace {

using std::numbers::sqrt2;

// A percentage of the window, so the edge sits in the middle.
constexpr double kCentredHotspot = 50;
/// Fewer examples cannot show that edges have the same size or offset.
constexpr size_t kFewestToCompare = 3;

/// What the results say of one number over a group of windows, in their order.
struct Spread {
    double average;
    double deviation;
    double min;
    double max;
};

// Takes a pointer to a data member, so that one function serves the correlation, the mean and the
// deviation.
template <class Windows, class Member>
Spread SpreadOf(const Windows& windows, Member member)
{
    std::vector<double> values;
    for (const auto& window : windows)
        values.push_back(window.*member);
    const auto [range, mean] = Summarize(values);
    return {mean, StandardDeviation(values, mean), range.min, range.max};
}

/// Stores the count, and then the spread of the correlations, the means and the deviations.
template <class Window>
void Report(const std::vector<Window>& windows, double* results)
{
    *results++ = double(windows.size());
    // Each member gives four numbers, so a report fills 13 elements in a row: the count and three
    // groups of four. The result indices after hxapberiEdgeCount and hxapberiNonEdgeCount must
    // keep this order.
    for (const auto member : {&Window::correlation, &Window::mean, &Window::deviation}) {
        const Spread spread = SpreadOf(windows, member);
        for (const double value : {spread.average, spread.deviation, spread.min, spread.max})
            *results++ = value;
    }
}

bool IsWithin(const Spread& spread, double centre, double tolerance)
{
    return spread.min >= centre - tolerance && spread.max <= centre + tolerance;
}

// The bounds are excluded, unlike in IsWithin. HaveSameSize counts a deviation exactly on the
// upper bound as stronger, not as alike.
bool IsInside(double value, double centre, double tolerance)
{
    return value > centre - tolerance && value < centre + tolerance;
}

/// The size weighting, from 0 to 1, whose square is given.
double WeightingOfSquare(double square)
{
    return square >= 1 ? 1 : std::sqrt(square);
}

/// The size weighting at which a difference in size, as a share of the range, keeps the share
/// `target` of its weight.
double InverseGaussianFactor(double target, double difference)
{
    // Solves exp(-(w * relative)^2) = target for w. With a target of 0.9, a difference of 0.05
    // gives about 0.32 and one of 0.1 about 0.16. No weighting can reduce the weight at a
    // difference of 0, so that gives the full 1 and avoids the division.
    const double relative = difference / 0.05;
    return difference == 0 ? 1 : WeightingOfSquare(-std::log(target) / (relative * relative));
}

} // namespace

ExampleTuner::ExampleTuner(const Examples& examples, WeightingSettings weighting,
                           const DetectionSettings& detection,
                           hxAdjustPropertiesByExampleFlags flags)
    : examples_(examples), weighting_(std::move(weighting)), detection_(detection), flags_(flags)
{
    // The tuner matches a pattern whatever method is set. Adopt does not put the method back.
    weighting_.method = hxpefmMatchPattern;
    // A pattern belongs to its hotspot. Moving the hotspot under a kept pattern would shift the
    // windows against it. This has to be settled before the windows are cut, since the hotspot
    // places them.
    if (Has(hxapbefResetHotspot) && !Has(hxapbefKeepPattern))
        weighting_.hotspot = kCentredHotspot;
    for (const ProfileEdge& edge : examples.edges)
        windows_.push_back(WindowAt(edge.sample));

    // A kept pattern is resampled to the present match length, because CorrelateWithPattern steps
    // through window and pattern with one index.
    pattern_ = MakeWindow(Has(hxapbefKeepPattern)
                              ? Resample(weighting_.pattern, weighting_.CheckedMatchLength())
                              : AverageOfExamples());
    weighting_.pattern = pattern_.values;
    for (Window& window : windows_)
        CorrelateWithPattern(window);
}

std::vector<double> ExampleTuner::BadExamples() const
{
    const auto distancesWhere = [&](auto isBad) {
        std::vector<double> distances;
        for (size_t i = 0; i < windows_.size(); ++i) {
            if (isBad(windows_[i]))
                distances.push_back(examples_.edges[i].place.distance);
        }
        return distances;
    };

    // A flat window has no shape to correlate and would lower the averages below. Flat examples
    // are therefore reported alone, and the rest are judged in the next round.
    // hxapbefPreserveBadEdges spares the poor fits but not the flat ones.
    std::vector<double> flat = distancesWhere([](const Window& w) { return w.deviation == 0; });
    if (!flat.empty() || Has(hxapbefPreserveBadEdges))
        return flat;
    const double correlation = SpreadOf(windows_, &Window::correlation).average;
    const double deviation = SpreadOf(windows_, &Window::deviation).average;
    // With an average correlation of 0.8 and an average deviation of 20, an example needs at least
    // 0.08, at least 0.4 and a product of at least 0.8. One with 0.1 and 5 meets the first two
    // limits but fails on its product of 0.5. Negating the whole condition also makes an example
    // bad when a number is NaN.
    return distancesWhere([&](const Window& w) {
        return !(w.correlation > 0 && w.correlation >= 0.1 * correlation &&
                 w.deviation >= 0.02 * deviation &&
                 w.correlation * w.deviation >= 0.05 * deviation * correlation);
    });
}

Tuning ExampleTuner::Tune() const
{
    Tuning tuning = {.weighting = weighting_};
    const Windows nonEdges = FindNonEdges(tuning);
    tuning.results[hxapberiPatternMean] = pattern_.mean;
    tuning.results[hxapberiPatternStdDev] = pattern_.deviation;
    Report(windows_, &tuning.results[hxapberiEdgeCount]);
    Report(nonEdges, &tuning.results[hxapberiNonEdgeCount]);

    // A reference into the result, so that each decision sees the one before: the same offset is
    // accepted only together with the same size, whether that flag was just set or was there
    // already.
    hxProfileEdgesWeightingFlags& flags = tuning.weighting.flags;
    if (Has(hxapbefSetPointsForSameSize))
        SetFlags(flags, hxpewfPointsForSameSize, HaveSameSize(nonEdges));
    const bool sameSize = HasAny(flags, hxpewfPointsForSameSize);
    if (Has(hxapbefSetPointsForSameOffset))
        SetFlags(flags, hxpewfPointsForSameOffset, sameSize && HaveSameOffset(nonEdges));
    // SizeWeightingFor works from 0 to 1, but the setting is a percentage.
    if (!Has(hxapbefKeepSizeWeighting))
        tuning.weighting.sizeWeighting = SizeWeightingFor(sameSize) * 100;
    // Comes last because the threshold is measured on weights made with the final flags and size
    // weighting.
    ChooseThreshold(tuning);
    return tuning;
}

bool ExampleTuner::Has(hxAdjustPropertiesByExampleFlags flag) const
{
    return HasAny(flags_, flag);
}

// The pattern and the windows all get their deviation here, so a deviation of exactly 0 can be
// relied on as the mark of a flat one.
ExampleTuner::Window ExampleTuner::MakeWindow(std::vector<double> values)
{
    const auto [range, mean] = Summarize(values);
    // The mean of equal values may be off by a rounding, which must not pass for a shape.
    const double deviation = range.min == range.max ? 0 : StandardDeviation(values, mean);
    return {std::move(values), mean, deviation};
}

ExampleTuner::Window ExampleTuner::WindowAt(int32_t sample) const
{
    const size_t length = weighting_.CheckedMatchLength();
    // The window starts this many samples before the edge, which may be below 0: with a hotspot at
    // index 4, an edge at sample 2 gives a start of -2. SampleWithBorder fills in what lies beyond
    // the ends according to the closure.
    const int64_t hotspot =
        ClampHotspot(Hotspot(weighting_.hotspot, length).index, examples_.values.size());
    return MakeWindow(
        SampleWithBorder(examples_.values, examples_.closure, sample - hotspot, length));
}

std::vector<double> ExampleTuner::AverageOfExamples() const
{
    std::vector<double> average(weighting_.CheckedMatchLength());
    for (size_t i = 0; i < average.size(); ++i) {
        for (const Window& window : windows_)
            average[i] += window.values[i];
        average[i] /= double(windows_.size());
    }
    return average;
}

void ExampleTuner::CorrelateWithPattern(Window& window) const
{
    // Adding a constant to the window or scaling it by a positive factor leaves the result
    // unchanged, so it measures shape alone. A flat window or pattern gives 0 instead of a
    // division by 0.
    double product = 0;
    for (size_t i = 0; i < window.values.size(); ++i)
        product += (window.values[i] - window.mean) * (pattern_.values[i] - pattern_.mean);
    const double deviations = window.deviation * pattern_.deviation;
    window.correlation = deviations == 0 ? 0 : product / double(window.values.size()) / deviations;
}

bool ExampleTuner::IsNearExample(int32_t sample) const
{
    const auto count = int64_t(examples_.values.size());
    return std::ranges::any_of(examples_.edges, [&](const ProfileEdge& edge) {
        // On a closed profile the shorter way round counts: of 100 samples, 2 and 98 are 96 apart
        // directly but 4 across the ends.
        int64_t gap = std::abs(int64_t{sample} - edge.sample);
        if (examples_.closure == Closure::Closed)
            gap = std::min(gap % count, count - gap % count);
        return gap <= weighting_.matchLength / 2;
    });
}

/// The other places that have the pattern's shape to any degree, whatever their size and offset.
ExampleTuner::Windows ExampleTuner::FindNonEdges(Tuning& tuning) const
{
    // Size and offset are left out so that places differing from the examples only in these turn
    // up too. HaveSameSize and HaveSameOffset need them for comparison.
    WeightingSettings shapeOnly = weighting_;
    shapeOnly.sizeWeighting = 0;
    shapeOnly.flags = hxpewfNoWeightingFlags;
    const EdgeWeighting weighting(shapeOnly, examples_.range, examples_.closure);
    const DetectionSettings everything = {
        .threshold = std::max(0.05, 0.2 * SpreadOf(windows_, &Window::correlation).min),
        .absolute = true,
        .maxEdges = std::numeric_limits<int32_t>::max()};
    const Peaks peaks = DetectEdges(weighting.Apply(examples_.values), examples_.closure,
                                    everything, weighting.MaxWeight());
    tuning.searchLevel = peaks.level;

    Windows nonEdges;
    for (const int32_t sample : peaks.positions) {
        if (!IsNearExample(sample))
            CorrelateWithPattern(nonEdges.emplace_back(WindowAt(sample)));
    }
    return nonEdges;
}

/// Comparing sizes helps when the examples agree, and a stronger non-edge needs to be kept out.
bool ExampleTuner::HaveSameSize(const Windows& nonEdges) const
{
    // For a range of 100 this is about 70.7, so the examples must lie within about 3.5 of the
    // pattern's deviation, and the margin below is about 5.3.
    const double fullSize = examples_.range.Span() / sqrt2;
    const double size = pattern_.deviation;
    if (windows_.size() < kFewestToCompare ||
        !IsWithin(SpreadOf(windows_, &Window::deviation), size, 0.05 * fullSize))
        return false;

    const double margin = 0.075 * fullSize;
    const auto isAlike = [&](const Window& w) { return IsInside(w.deviation, size, margin); };
    const auto isStronger = [&](const Window& w) { return w.deviation >= size + margin; };
    // A rough guess goes by the agreement of the examples alone. Otherwise one non-edge of similar
    // size is enough to refuse the flag, and weaker ones do not speak for it.
    return Has(hxapbefMakeRoughGuess) ||
           (std::ranges::none_of(nonEdges, isAlike) && std::ranges::any_of(nonEdges, isStronger));
}

bool ExampleTuner::HaveSameOffset(const Windows& nonEdges) const
{
    const double span = examples_.range.Span();
    const auto isAlike = [&](const Window& w) {
        return IsInside(w.mean, pattern_.mean, 0.15 * span);
    };
    // Unlike the same size, this is refused for a rough guess. It also needs enough non-edges to
    // compare with: 7 examples need at least 3.
    return !Has(hxapbefMakeRoughGuess) && windows_.size() >= kFewestToCompare &&
           nonEdges.size() >= windows_.size() / 2 &&
           IsWithin(SpreadOf(windows_, &Window::mean), pattern_.mean, 0.1 * span) &&
           std::ranges::none_of(nonEdges, isAlike);
}

/// The greater of two: one that leaves the examples nearly equal weights, and one that takes nine
/// tenths of the weight from a faint match.
double ExampleTuner::SizeWeightingFor(bool sameSize) const
{
    const double fullSize = examples_.range.Span() / sqrt2;
    const Spread sizes = SpreadOf(windows_, &Window::deviation);
    if (sameSize) {
        // Both differences are taken from the pattern's mean, not from its deviation.
        const double farthest =
            std::max(std::abs(sizes.min - pattern_.mean), std::abs(sizes.max - pattern_.mean));
        const double faint = std::abs(0.01 * fullSize - pattern_.mean);
        return std::max(InverseGaussianFactor(0.9, farthest / fullSize),
                        InverseGaussianFactor(0.1, faint / fullSize));
    }

    // With a weakest size of 0.25 and a strongest of 0.5, the gaps are 1.2 and 6, the weightings
    // about 0.34 and 0.33, and the greater is used. Examples of equal size make the first gap
    // negative and so give the full 1. The sizes are divisors, which is why flat examples must be
    // gone by now.
    const auto weightingFor = [](double loss, double gap) {
        return gap > 0 ? WeightingOfSquare(loss / (gap * sqrt2)) : 1;
    };
    const double weakest = sizes.min / fullSize;
    const double strongest = sizes.max / fullSize;
    return std::max(weightingFor(0.2, 0.8 / weakest - 1 / strongest),
                    weightingFor(0.9, 10 - 1 / weakest));
}

void ExampleTuner::ChooseThreshold(Tuning& tuning) const
{
    const Closure closure = examples_.closure;
    const EdgeWeighting weighting(tuning.weighting, examples_.range, closure);
    const double maxWeight = weighting.MaxWeight();
    const std::vector<double> weights = weighting.Apply(examples_.values);
    const auto levelOf = [&](double percent) {
        return detection_.absolute ? maxWeight * percent / 100
                                   : RelativeLevel(weights, closure, percent, maxWeight);
    };

    // A level of 1 percent also lets in weak matches, so that both groups are known before a
    // threshold divides them. If no example has a peak, this level stays.
    const Peaks peaks = PeaksAtPercentLevel(weights, closure, 1);
    std::vector<double> wanted;
    std::vector<double> unwanted;
    for (const int32_t sample : peaks.positions)
        (IsNearExample(sample) ? wanted : unwanted).push_back(weights[sample]);

    double level = peaks.level;
    if (Has(hxapbefKeepThresholdForEdge)) {
        level = levelOf(detection_.threshold);
        tuning.threshold = detection_.threshold;
    } else {
        if (!wanted.empty()) {
            // A weakest example of 60 and a strongest non-edge of 40 give a level of 50; a rough
            // guess gives 48. If the non-edge has 80, the level of 70 lies above that example,
            // which then counts as a false negative.
            const double weakest = std::ranges::min(wanted);
            const bool isRough = Has(hxapbefMakeRoughGuess) || unwanted.empty();
            level = std::max(level,
                             isRough ? 0.8 * weakest : (weakest + std::ranges::max(unwanted)) / 2);
        }
        const double full = levelOf(100);
        // Takes the level as proportional to the percentage: a level of 30, where 100 percent is
        // 120, gives 25.
        tuning.threshold = full == 0 ? 100 : std::clamp(100 * level / full, 0.0, 100.0);
    }

    // Both counts are of peaks, and use the level as it was before the percentage was clamped.
    tuning.results[hxapberiFalseNegativesCount] =
        double(std::ranges::count_if(wanted, [&](double weight) { return weight < level; }));
    tuning.results[hxapberiFalsePositivesCount] =
        double(std::ranges::count_if(unwanted, [&](double weight) { return weight >= level; }));
}

} // namespace hx::region
