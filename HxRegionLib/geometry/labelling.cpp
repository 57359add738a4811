#include "HxRegionLib/geometry/labelling.h"

#include <numeric>

namespace hx::region {
namespace {

/// Union-find over provisional labels, in which the root of a set is always its lowest label.
class LabelSets {
public:
    int32_t Add()
    {
        parents_.push_back(static_cast<int32_t>(parents_.size()));
        return parents_.back();
    }

    int32_t Unite(int32_t a, int32_t b)
    {
        a = Root(a);
        b = Root(b);
        return parents_[std::max(a, b)] = std::min(a, b);
    }

    /// Replaces provisional labels by the number of their set. Labels were handed out in raster
    /// order, so counting the roots upwards numbers the sets in raster order too.
    void Resolve(RunLabels& labels) &&
    {
        for (int32_t label = 0; label < std::ssize(parents_); ++label) {
            const int32_t parent = parents_[label];
            parents_[label] = parent == label ? labels.featureCount++ : parents_[parent];
        }
        for (int32_t& label : labels.ofRun)
            label = parents_[label];
    }

private:
    int32_t Root(int32_t label)
    {
        while (parents_[label] != label) {
            parents_[label] = parents_[parents_[label]];
            label = parents_[label];
        }
        return label;
    }

    std::vector<int32_t> parents_;
};

/// Appends the provisional labels of `row`; those of the row above are the last in `labels`.
void LabelRow(RunSpan row, RunSpan above, int32_t reach, LabelSets& sets,
              std::vector<int32_t>& labels)
{
    constexpr int32_t kNone = -1;
    const size_t firstAbove = labels.size() - above.size();
    size_t start = 0;
    for (const Run run : row) {
        while (start < above.size() && above[start].x1 < run.x0 - reach)
            ++start;
        int32_t label = kNone;
        for (size_t i = start; i < above.size() && above[i].x0 <= run.x1 + reach; ++i) {
            const int32_t other = labels[firstAbove + i];
            label = label == kNone ? other : sets.Unite(label, other);
        }
        labels.push_back(label == kNone ? sets.Add() : label);
    }
}

} // namespace

RunLabels LabelRuns(const RunRows& rows, bool connect8)
{
    RunLabels labels;
    labels.ofRun.reserve(rows.Runs().size());
    LabelSets sets;
    for (int32_t y = rows.Bounds().top; y <= rows.Bounds().bottom; ++y)
        LabelRow(rows.Row(y), rows.Row(y - 1), connect8 ? 1 : 0, sets, labels.ofRun);
    std::move(sets).Resolve(labels);
    return labels;
}

FeatureStats ComputeFeatureStats(const RunRows& rows, const RunLabels& labels)
{
    FeatureStats stats;
    stats.areas.resize(labels.featureCount);
    stats.boxes.resize(labels.featureCount);
    const int32_t* label = labels.ofRun.data();
    rows.ForEachRun([&](Run run, int32_t y) {
        uint64_t& area = stats.areas[*label];
        CHxRect& box = stats.boxes[*label++];
        if (area == 0)
            box = {run.x0, y, run.x1, y};
        else
            box = {std::min(box.left, run.x0), box.top, std::max(box.right, run.x1), y};
        area += run.Length();
    });
    return stats;
}

FeatureIndex::FeatureIndex(const RunRows& rows, const RunLabels& labels,
                           std::span<const CHxRect> boxes)
    : firstRows_(boxes.size()), runs_(labels.ofRun.size())
{
    // A counting sort by feature. It is stable, so each feature's runs stay in raster order.
    std::vector<uint32_t> nextRun(boxes.size());
    for (const int32_t label : labels.ofRun)
        ++nextRun[label];
    std::exclusive_scan(nextRun.begin(), nextRun.end(), nextRun.begin(), 0u);

    uint32_t rowCount = 0;
    for (size_t label = 0; label < boxes.size(); ++label) {
        firstRows_[label] = rowCount;
        rowCount += static_cast<uint32_t>(boxes[label].Height());
    }
    rowStarts_.resize(rowCount + 1);

    // A feature has runs in every row of its box, so the last of them sets where each row ends.
    const int32_t* nextLabel = labels.ofRun.data();
    rows.ForEachRun([&](Run run, int32_t y) {
        const int32_t label = *nextLabel++;
        runs_[nextRun[label]++] = run;
        rowStarts_[firstRows_[label] + (y - boxes[label].top) + 1] = nextRun[label];
    });
}

} // namespace hx::region
