/*
 * Reads and writes the status flags that exclude features from the selection, and combines them
 * with one number per feature. The range filter and the statistics both fetch the flags through
 * ExclusionsFor, which requires as many flags as values, so their loops can use one index for both
 * arrays.
 */
#include "HxRegionLib/measures/feature_status.h"

#include "common/values/arrays.h"

namespace hx::region {
namespace {

std::vector<LONG> ExclusionsFor(const api::Features& features, std::span<const double> values)
{
    const Variant flags = GetExclusions(features);
    std::vector<LONG> exclusions = HXU::ToVector<LONG>(flags);
    Require(exclusions.size() == values.size(), E_FAIL,
            "The measurement does not have one value for each feature.");
    return exclusions;
}

} // namespace

Variant GetExclusions(const api::Features& features)
{
    // This selector, unlike hxfsAll, gives an entry for every feature.
    return features.FeatureStatusFlags(hxfsSelected, hxfsfAnyNotSelected);
}

void SetExclusions(const api::Features& features, const Variant& exclusions)
{
    features.SetFeatureStatusFlags(hxfsAll, hxfsfAnyNotSelected, exclusions);
}

void FilterByRange(const api::Features& features, std::span<const double> values, ValueRange range,
                   bool allInRange)
{
    std::vector<LONG> exclusions = ExclusionsFor(features, values);
    // Without features there is nothing to write back, so the host is not called.
    if (exclusions.empty())
        return;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const bool selected = exclusions[i] == hxfsfNoFlags;
        const bool inRange = range.Contains(values[i]);
        // Both operands are bools, so the bitwise operators act as logical ones. An unselected
        // feature in range passes without `allInRange` and fails with it.
        const bool passes = allInRange ? selected & inRange : selected | inRange;
        exclusions[i] = passes ? hxfsfNoFlags : hxfsfOutOfRange;
    }
    SetExclusions(features, HXU::MakeArray(exclusions));
}

ValueStatistics StatisticsOfSelected(const api::Features& features, std::span<const double> values)
{
    const std::vector<LONG> exclusions = ExclusionsFor(features, values);
    std::vector<double> sample;
    std::vector<LONG> indices;
    sample.reserve(values.size());
    indices.reserve(values.size());
    for (LONG i = 0; i < std::ssize(values); ++i) {
        if (exclusions[i] == hxfsfNoFlags) {
            sample.push_back(values[i]);
            indices.push_back(i);
        }
    }

    ValueStatistics statistics = CalcValueStatistics(sample);
    // The statistics saw the shortened sample, so its positions are translated: if features 0 and
    // 2 are selected, sample position 1 becomes feature 2. With a count of zero there may be no
    // entry to look up.
    if (statistics.count > 0) {
        statistics.minIndex = indices[statistics.minIndex];
        statistics.maxIndex = indices[statistics.maxIndex];
    }
    return statistics;
}

} // namespace hx::region
