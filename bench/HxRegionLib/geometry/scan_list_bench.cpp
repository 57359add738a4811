/*
 * Times labelling, outline tracing, hole filling, merging and mask filling on lists of pixel runs.
 * Labelling and outlines are set against OpenCV on the same blob image, and all five against a
 * tenth of the blobs. The images and their lists are made once and shared, so the work gets copies
 * of the lists and leaves the shared ones as they were.
 */
#include "HxRegionLib/geometry/feature_measures.h"
#include "HxRegionLib/geometry/feature_selection.h"
#include "HxRegionLib/geometry/holes.h"
#include "HxRegionLib/geometry/mask_bits.h"
#include "HxRegionLib/geometry/outline_trace.h"
#include "HxRegionLib/geometry/set_operations.h"
#include "bench/HxRegionLib/blob_image.h"
#include "bench/support/ratio.h"

#include <opencv2/imgproc.hpp>

namespace hx::region {
namespace {

using bench::Compare;
using benchmark::DoNotOptimize;

constexpr int kBlobs = 100'000;

struct Blobs {
    cv::Mat image;
    CHxScanList list; ///< Never labelled, so that a copy starts from the runs alone.

    explicit Blobs(int count);
};

CHxScanList RunsOf(const cv::Mat& image)
{
    // The bounds include their last column and row, hence the - 1.
    ScanListBuilder builder({0, 0, image.cols - 1, image.rows - 1}, true);
    for (int y = 0; y < image.rows; ++y) {
        const uint8_t* const row = image.ptr(y);
        const uint8_t* const end = row + image.cols;
        // Looks in turn for the next 255 and the next 0. The row 0 255 255 0 gives the run {1, 2},
        // and a run that reaches the right edge ends at cols - 1, because the second search then
        // stops at the end.
        for (const uint8_t* pixel = row; (pixel = std::find(pixel, end, 255)) != end;) {
            const auto x0 = static_cast<int32_t>(pixel - row);
            pixel = std::find(pixel, end, 0);
            builder.Add(Run{x0, static_cast<int32_t>(pixel - row) - 1});
        }
        // Rows without a run are ended too, or the runs below them would land in the wrong row.
        builder.EndRow();
    }
    return std::move(builder).Finish();
}

Blobs::Blobs(int count) : image(bench::BlobImage(count)), list(RunsOf(image)) {}

const Blobs& ManyBlobs()
{
    // Built by the first call. Callers fetch the reference before they start Compare, which keeps
    // the building out of the timing.
    static const Blobs blobs(kBlobs);
    return blobs;
}

const Blobs& FewBlobs()
{
    static const Blobs blobs(kBlobs / 10);
    return blobs;
}

// Takes the list by value, so that whatever one pass works out is gone before the next. The copy
// is part of the measured time.
void Label(CHxScanList list)
{
    DoNotOptimize(FeatureMoments(list));
}

void Outline(CHxScanList list)
{
    std::vector<std::vector<CHxPoint>> outlines(list.FeatureCount());
    for (int32_t label = 0; label < list.FeatureCount(); ++label)
        outlines[label] = TraceFeatureOutline(list, label);
    DoNotOptimize(outlines);
}

// Runs the same work on both shared lists. A plain function pointer is enough, since lambdas
// without captures convert to it.
void CompareGrowth(benchmark::State& state, void (*work)(CHxScanList))
{
    const CHxScanList& many = ManyBlobs().list;
    const CHxScanList& few = FewBlobs().list;
    Compare(
        state, bench::kLinearGrowth, [&] { work(many); }, [&] { work(few); });
}

void LabellingOf100000Blobs(benchmark::State& state)
{
    const Blobs& blobs = ManyBlobs();
    // Declared outside the lambda, so that OpenCV can reuse the output buffers from one pass to
    // the next.
    cv::Mat labels, stats, centroids;
    Compare(
        state, {0.5, "OpenCV labelling"}, [&] { Label(blobs.list); },
        [&] { cv::connectedComponentsWithStats(blobs.image, labels, stats, centroids); });
}
HX_BENCHMARK(LabellingOf100000Blobs);

void OutlinesOf100000Blobs(benchmark::State& state)
{
    const Blobs& blobs = ManyBlobs();
    const auto findContours = [&] {
        std::vector<std::vector<cv::Point>> contours;
        // Asks for outer contours only, and for just the end points of their straight stretches.
        cv::findContours(blobs.image, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    };
    Compare(
        state, {1, "OpenCV findContours"}, [&] { Outline(blobs.list); }, findContours);
}
HX_BENCHMARK(OutlinesOf100000Blobs);

void GrowthOfLabelling(benchmark::State& state)
{
    CompareGrowth(state, Label);
}
HX_BENCHMARK(GrowthOfLabelling);

void GrowthOfOutlines(benchmark::State& state)
{
    CompareGrowth(state, Outline);
}
HX_BENCHMARK(GrowthOfOutlines);

void GrowthOfHoles(benchmark::State& state)
{
    CompareGrowth(state, [](CHxScanList list) { FillHoles(list); });
}
HX_BENCHMARK(GrowthOfHoles);

void GrowthOfMerging(benchmark::State& state)
{
    // The operands point into the given vector, which therefore has to outlive the merge.
    const auto merge = [](const std::vector<CHxScanList>& features) {
        std::vector<MergeOperand> operands;
        for (const CHxScanList& feature : features)
            operands.push_back({&feature});
        DoNotOptimize(MergeScanLists(operands));
    };
    // Split ahead of the comparison and from copies, so that only the merging is timed and the
    // shared lists stay unlabelled.
    const std::vector<CHxScanList> many = SplitIntoFeatureLists(CHxScanList(ManyBlobs().list));
    const std::vector<CHxScanList> few = SplitIntoFeatureLists(CHxScanList(FewBlobs().list));
    Compare(
        state, bench::kLinearGrowth, [&] { merge(many); }, [&] { merge(few); });
}
HX_BENCHMARK(GrowthOfMerging);

void GrowthOfLabelledMasks(benchmark::State& state)
{
    CompareGrowth(state, [](CHxScanList list) {
        const CHxRect& bounds = list.Bounds();
        // Worked out once for the whole list. The loop then fills one row buffer again and again,
        // down to and including the bottom row.
        const std::vector<uint16_t> values = MaskValues(list, MaskKind::Labels16Bit);
        std::vector<uint16_t> row(bounds.Width());
        for (int32_t y = bounds.top; y <= bounds.bottom; ++y)
            FillMaskRow(list, y, {bounds.left, bounds.right}, MaskKind::Labels16Bit, values,
                        row.data());
        DoNotOptimize(row);
    });
}
HX_BENCHMARK(GrowthOfLabelledMasks);

} // namespace
} // namespace hx::region
