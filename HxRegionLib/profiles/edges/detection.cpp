/*
 * Finds the peaks of a weighted profile by hysteresis and chooses the level that they must exceed.
 * DetectEdges makes up to three attempts with FindPeaks, going on only while there are fewer peaks
 * than the minimum, and KeepStrongest then removes what exceeds the limit. Relative levels come
 * from a survey of the profile at a low level, so that one outstanding maximum does not decide
 * alone.
 */
#include "HxRegionLib/profiles/edges/detection.h"

#include "HxRegionLib/profiles/profile_numerics.h"

namespace hx::region {
namespace {

// Hysteresis as a share of the level's height. Weights that swing both ways need more.
constexpr double kOneSidedHysteresis = 0.1;
constexpr double kTwoSidedHysteresis = 0.7;
constexpr double kSurveyHysteresis = 0.5;

/// The level at which a profile is surveyed for the height of its typical peak.
constexpr double kSurveyPercent = 10;

/// A level with at most `keep` peaks above it, and at most the others below.
double PartingLevel(const Peaks& peaks, ProfileSpan weights, size_t keep, ProfileRange range)
{
    // Needs `keep` to be no more than the number of peaks, or this would wrap round. KeepStrongest
    // makes sure of it.
    const size_t drop = peaks.positions.size() - keep;
    for (;;) {
        // Halving before subtracting keeps a very wide range from overflowing.
        const double middle = range.max / 2 - range.min / 2 + range.min;
        size_t above = 0;
        size_t below = 0;
        double leastAbove = range.max;
        double greatestBelow = range.min;
        // Above and below cannot both exceed their share, since the shares add up to the number of
        // peaks. The scan stops at the first excess, and getting to the end without one means that
        // the level fits.
        for (auto next = peaks.positions.begin(); above <= keep && below <= drop; ++next) {
            if (next == peaks.positions.end())
                return middle;
            const double weight = weights[*next];
            if (weight > middle) {
                ++above;
                leastAbove = std::min(leastAbove, weight);
            } else if (weight < middle) {
                ++below;
                greatestBelow = std::max(greatestBelow, weight);
            }
        }
        // The bound moves to a weight that was met, not just to the middle, so equal peaks cannot
        // keep the search going. For weights 5, 5, 3 in a range of 0 to 5 with one to keep, the
        // middle 2.5 has two above it, the minimum becomes 5, and 5 is returned.
        if (above > keep)
            range.min = leastAbove;
        else
            range.max = greatestBelow;
    }
}

/// The mean of the peaks' weights plus their standard deviation.
double HighPeakWeight(const Peaks& peaks, ProfileSpan weights)
{
    double sum = 0;
    double squares = 0;
    for (const int32_t position : peaks.positions) {
        sum += weights[position];
        squares += weights[position] * weights[position];
    }
    const auto count = double(peaks.positions.size());
    const double mean = sum / count;
    // For equal weights rounding can bring the difference slightly below 0, whose root would be
    // NaN.
    return mean + std::sqrt(std::max(0.0, squares / count - mean * mean));
}

/// How far RelativeLevel lies above the mean. The second term keeps noise from passing for edges.
double RelativeHeight(ProfileSpan weights, Closure closure, double percent, double maxWeight)
{
    const auto [range, mean] = Summarize(weights);
    const Peaks survey = PeaksAtPercentLevel(weights, closure, kSurveyPercent);
    const double high = survey.positions.empty() ? range.max : HighPeakWeight(survey, weights);
    const double share = percent / 100;
    // With a mean of 10, high peaks at 50, a maximum of 90 and 50 percent, the first term is (70 -
    // 10) * 0.5 = 30. A maxWeight of 1000 makes the second 990 * 0.25 * 0.25, about 62, which then
    // wins.
    return std::max(((high + range.max) * 0.5 - mean) * share,
                    (maxWeight - mean) * 0.25 * (share * share));
}

} // namespace

Peaks FindPeaks(ProfileSpan weights, Closure closure, double level, double hysteresis)
{
    const double low = level - hysteresis;
    Peaks peaks = {.level = level};
    // Starting on a low sample leaves out a peak that an open profile's start cuts off. Without
    // any low sample nothing can fall back far enough to be a peak.
    const auto firstLow = std::ranges::find_if(weights, [low](double w) { return w <= low; });
    if (firstLow == weights.end())
        return peaks;

    // A closed profile is scanned once round, and so ends on a sample that is low.
    const size_t count = weights.size();
    const bool closed = closure == Closure::Closed;
    // With 8 samples and the first low one at 3, a closed scan runs from 4 to 11, and 11 wraps to
    // sample 3.
    const size_t begin = (firstLow - weights.begin()) + (closed ? 1 : 0);
    const size_t end = closed ? begin + count : count;

    double best = weights[begin % count];
    size_t first = begin;
    size_t last = begin;
    bool risen = false;
    for (size_t i = begin; i < end; ++i) {
        const double weight = weights[i < count ? i : i - count];
        // Nothing compares greater than NaN, so a NaN at the start would otherwise stay the best
        // for good.
        if (weight > best || std::isnan(best)) {
            best = weight;
            first = i;
        }
        if (weight == best)
            last = i;

        if (!risen) {
            risen = weight > level;
        } else if (weight <= low) {
            // The indices are not wrapped until here, so a plateau across the seam has a true
            // middle: samples 7, 0 and 1 of 8 are 7, 8 and 9, and 8 gives sample 0.
            peaks.positions.push_back(int32_t((first + last) / 2 % count));
            best = weight;
            first = last = i;
            risen = false;
        }
    }
    return peaks;
}

void KeepStrongest(Peaks& peaks, ProfileSpan weights, size_t count, ProfileRange range)
{
    if (peaks.positions.size() <= count)
        return;
    const double level = PartingLevel(peaks, weights, count, range);
    std::erase_if(peaks.positions, [&](int32_t position) { return weights[position] < level; });

    // Cannot wrap, because PartingLevel lets at most size - count peaks lie below the level.
    size_t surplus = peaks.positions.size() - count;
    std::vector<int32_t> kept;
    for (const int32_t position : peaks.positions) {
        // Only peaks exactly at the level can be surplus, and the earliest go first.
        if (surplus == 0 || weights[position] > level)
            kept.push_back(position);
        else
            --surplus;
    }
    peaks = {std::move(kept), level};
}

Peaks PeaksAtPercentLevel(ProfileSpan weights, Closure closure, double percent)
{
    if (weights.size() < 3)
        return {};
    const auto [range, mean] = Summarize(weights);
    const double height = (range.max - mean) * percent / 100;
    // Half the height as hysteresis puts the lower bound midway between mean and level: for a mean
    // of 10, a maximum of 110 and 10 percent, the level is 20 and the bound 15.
    return FindPeaks(weights, closure, mean + height, height * kSurveyHysteresis);
}

double RelativeLevel(ProfileSpan weights, Closure closure, double percent, double maxWeight)
{
    return Summarize(weights).mean + RelativeHeight(weights, closure, percent, maxWeight);
}

Peaks DetectEdges(ProfileSpan weights, Closure closure, const DetectionSettings& settings,
                  double maxWeight)
{
    const auto [range, mean] = Summarize(weights);
    const double hysteresis = range.min >= 0 ? kOneSidedHysteresis : kTwoSidedHysteresis;
    double percent = settings.threshold;
    size_t most = settings.maxEdges;

    Peaks peaks;
    // With a minimum of 0 no attempt has too few, so the level is never lowered.
    const auto areTooFew = [&] { return std::ssize(peaks.positions) < settings.minEdges; };
    if (settings.absolute) {
        const double level = percent / 100 * maxWeight;
        peaks = FindPeaks(weights, closure, level, level * hysteresis);
        // The second attempt is relative, at a fifth of this height.
        percent = level > 0 ? std::min(level / (range.max - mean), 1.0) * 100 / 5 : 0;
    }
    // After an absolute attempt `percent` is no longer the setting: a level of 50 in a profile
    // whose maximum is 100 above its mean has made it 10.
    if (!settings.absolute || areTooFew()) {
        const double height = RelativeHeight(weights, closure, percent, maxWeight);
        // A height of 0 would put level and lower bound both on the mean, where any ripple would
        // count as a peak.
        peaks = height == 0 ? Peaks{.level = mean}
                            : FindPeaks(weights, closure, mean + height, height * hysteresis);
    }
    if (areTooFew()) {
        // This level lets nearly everything through, so no more than the minimum are kept.
        const double height = (range.max - mean) * percent / 10000;
        peaks = FindPeaks(weights, closure, mean + height, height * kSurveyHysteresis);
        most = settings.minEdges;
    }
    KeepStrongest(peaks, weights, most, range);
    return peaks;
}

} // namespace hx::region
