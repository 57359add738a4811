#include "HxRegionLib/profiles/colocalization/thresholds.h"

#include <algorithm>
#include <cmath>

namespace hx::region {
namespace {

constexpr int kMostSteps = 30;

double WholeThreshold(double value)
{
    return std::max(0.0, std::trunc(value + 0.49));
}

} // namespace

ColocThresholds SearchThresholds(const ColocStats& overall, double low, double high,
                                 const std::function<double(ColocThresholds)>& pearsonBelow)
{
    const auto onLine = [&](double first) {
        const double second = first * overall[hxclsi_lM] + overall[hxclsi_lB];
        return ColocThresholds{WholeThreshold(first), WholeThreshold(second)};
    };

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
        if (change < 1)
            break;
    }
    return onLine(guess);
}

} // namespace hx::region
