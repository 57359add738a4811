/*
 * Computes areas, moments, start points and checksums straight from runs, without visiting pixels.
 * The labels of a list are stored in the order in which ForEachRun visits its runs, so a pointer
 * that advances once per run tells which feature each belongs to.
 */
#include "HxRegionLib/geometry/feature_measures.h"

#include "HxRegionLib/geometry/checksum.h"

namespace hx::region {

// Closed sums over the columns of a run. For relative columns 1 to 3, n is 3 and `ends` is 4: sumX
// grows by 6, and sumXX by (48 + 9 - 1) * 3 / 12 = 14, which is 1 + 4 + 9. The box must be set
// beforehand, because the offsets are taken from it.
void Moments::Add(Run run, int32_t y)
{
    const double n = run.Length();
    const double ends = static_cast<double>(run.x0 - box.left) + (run.x1 - box.left);
    const double dy = y - box.top;
    area += n;
    sumX += n * ends / 2;
    sumY += dy * n;
    sumXY += dy * n * ends / 2;
    sumXX += (3 * ends * ends + n * n - 1) * n / 12;
    sumYY += dy * dy * n;
}

CHxPointD Moments::Centroid() const
{
    if (area == 0)
        return {};
    return {sumX / area + box.left, sumY / area + box.top};
}

std::vector<Moments> FeatureMoments(const CHxScanList& list)
{
    std::vector<Moments> moments;
    moments.reserve(list.FeatureCount());
    for (const CHxRect& box : list.FeatureBoxes())
        moments.push_back({.box = box});

    const int32_t* label = list.Labels().data();
    list.Rows().ForEachRun([&](Run run, int32_t y) { moments[*label++].Add(run, y); });
    return moments;
}

std::vector<CHxPoint> FeatureStartPoints(const CHxScanList& list)
{
    std::vector<CHxPoint> starts(list.FeatureCount());
    FeatureFlags seen(starts.size());
    const int32_t* nextLabel = list.Labels().data();
    list.Rows().ForEachRun([&](Run run, int32_t y) {
        const int32_t label = *nextLabel++;
        // In raster order, the first run of a feature holds the leftmost pixel of its top row.
        if (!seen[label]) {
            seen[label] = true;
            starts[label] = {run.x0, y};
        }
    });
    return starts;
}

uint32_t FeatureChecksum(const CHxScanList& list, int32_t label)
{
    const CHxRect box = list.FeatureBounds(label);
    const RunRows rows = list.FeatureRows(label);
    Checksum checksum;
    checksum.Add(box);
    // The cipher depends on the bytes before, so the order from the bottom up is part of the
    // value.
    for (int32_t y = box.bottom; y >= box.top; --y)
        checksum.AddAll(rows.Row(y));
    return checksum.Value();
}

} // namespace hx::region
