/*
 * Classifies runs of pairs and adds them to the caller's sums, mask and plot, which build up over
 * repeated calls. PairScan::Add chooses the test, a drawn region or two thresholds, and hands it
 * to AddPairs as a template argument, so that the loops need not choose for each pair.
 */
#include "HxRegionLib/profiles/colocalization/pair_scan.h"

namespace hx::region {
namespace {

constexpr uint8_t kMarked = 255;

/// Looks at the pairs that `takes` only until both channels have been seen to vary.
template <class Takes>
void NoteVariation(std::span<const double> first, std::span<const double> second,
                   PairVariation& variation, Takes takes)
{
    for (size_t i = 0; i < first.size() && !variation.Both(); ++i) {
        if (takes(first[i], second[i]))
            variation.Add(first[i], second[i]);
    }
}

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

    // Must take the same pairs that went into `all`, or the flags would tell of a spread that its
    // sums do not have.
    NoteVariation(first, second, local.allVary, [&](double p1, double p2) {
        return !skipColocalized || classify(p1, p2) != kAboveBoth;
    });
    // An unchanged count means that this run added no colocalized pair, and looking for one would
    // go through the whole run in vain.
    if (local.bothAbove.count != sums.bothAbove.count) {
        NoteVariation(first, second, local.bothAboveVary,
                      [&](double p1, double p2) { return classify(p1, p2) == kAboveBoth; });
    }
    sums = local;

    // The mask also marks pairs that were kept out of the sums. When it does not show classes, the
    // bytes of other pairs are left as the caller set them.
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
