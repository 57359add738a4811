#include "HxRegionLib/profiles/colocalization/pair_scan.h"

namespace hx::region {
namespace {

constexpr uint8_t kMarked = 255;

template <class Classify>
void AddPairs(const PairScan& scan, std::span<const double> first, std::span<const double> second,
              ColocSums& sums, uint8_t* mask, Classify classify)
{
    // A copy can stay in registers; the caller's sums might overlap the values.
    ColocSums local = sums;
    const bool skipColocalized = scan.skipColocalized;
    for (size_t i = 0; i < first.size(); ++i) {
        const PixelClass pixel = classify(first[i], second[i]);
        if (!skipColocalized || pixel != kAboveBoth)
            local.Add(first[i], second[i], pixel);
    }
    sums = local;

    for (size_t i = 0; mask && i < first.size(); ++i) {
        const PixelClass pixel = classify(first[i], second[i]);
        if (scan.maskShowsClasses)
            mask[i] = pixel;
        else if (pixel == kAboveBoth)
            mask[i] = kMarked;
    }
}

} // namespace

void PairScan::Add(std::span<const double> first, std::span<const double> second, ColocSums& sums,
                   uint8_t* mask) const
{
    if (region) {
        AddPairs(*this, first, second, sums, mask, [this](double p1, double p2) {
            return region->Contains(p1, p2) ? kAboveBoth : kAboveNeither;
        });
    } else {
        AddPairs(*this, first, second, sums, mask,
                 [limits = thresholds](double p1, double p2) { return limits.Classify(p1, p2); });
    }
    if (plot)
        plot->Add(first, second);
}

} // namespace hx::region
