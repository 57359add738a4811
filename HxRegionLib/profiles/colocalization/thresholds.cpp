#include "HxRegionLib/profiles/colocalization/thresholds.h"

#include <algorithm>
#include <cmath>

namespace hx::region {
namespace {

constexpr int kMostSteps = 30;

/// A threshold below 0 would ask for another search.
double Threshold(double value, bool whole)
{
    return std::max(0.0, whole ? std::trunc(value + 0.49) : value);
}

/// The search ends on a step below a level; between floats, below as fine a share of the range as
/// 16 bits would tell, since rounding them to whole numbers left a range of 0 to 1 no threshold but
/// 0 and 1.
double FinestStep(double low, double high, bool whole)
{
    constexpr double kLevelsOfFloats = 65536;
    return whole ? 1 : (high - low) / kLevelsOfFloats;
}

} // namespace

ColocThresholds SearchThresholds(const ColocStats& overall, double low, double high,
                                 ThresholdLevels levels,
                                 const std::function<double(ColocThresholds)>& pearsonBelow)
{
    const auto onLine = [&](double first) {
        const double second = first * overall[hxclsi_lM] + overall[hxclsi_lB];
        return ColocThresholds{Threshold(first, levels.firstWhole),
                               Threshold(second, levels.secondWhole)};
    };
    const double finest = FinestStep(low, high, levels.firstWhole);

    double guess = (low + high) / 2;
    double previous = high;
    for (int step = 0; step < kMostSteps; ++step) {
        const double pearson = pearsonBelow(onLine(guess));
        const double change = std::abs(guess - previous);
        previous = guess;
        if (pearson < 0)
            guess += change / 2;
        else if (pearson > 0)
            guess -= change / 2;
        if (change < finest)
            break;
    }
    return onLine(guess);
}

} // namespace hx::region
