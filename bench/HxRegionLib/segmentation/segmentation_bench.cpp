/*
 * Times segmentation through the host's objects, from threshold to measured values, and the
 * labelling of a stack of bit masks in 3D. The first is set against OpenCV doing the same steps,
 * the second against a tenth of the blobs. Both also measure peak memory. Host images and masks
 * are prepared beforehand, while the regions and the stack are made anew in each pass.
 */
#include "bench/HxRegionLib/blob_image.h"
#include "bench/support/ratio.h"
#include "common/values/arrays.h"
#include "interfaces/HxRegionLib/bit_mask.h"
#include "interfaces/HxRegionLib/bit_mask_3d.h"
#include "interfaces/HxRegionLib/threshold.h"
#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/images.h"

#include <cstring>

namespace hx::bench {
namespace {

constexpr int kObjects = 100'000;
constexpr int kLowest = 128;
constexpr int kHighest = 255;

api::Engine Engine()
{
    return api::Engine::Create(CLSID_HxApplication);
}

// Copies all pixels in one go, which needs rows without padding on both sides. The data access is
// a temporary, but it lives until the end of the statement and so through the copy.
api::Image ToHostImage(const cv::Mat& pixels)
{
    const api::Image image =
        Engine().Images().Add(u"", pixels.cols, pixels.rows, 1, hxptGray8, hxicfTemporary);
    std::memcpy(image.CreateDataAccess().RowPointer(0, hxdaWrite), pixels.data, pixels.total());
    return image;
}

// Works on regions and on bit masks alike, since the threshold is looked up by name on whatever
// target is given.
void Segment(const api::Unknown& target)
{
    const auto threshold = Engine().MemberObject(target, u"Threshold").As<api::Threshold>();
    threshold.SetIntensityRange(-1, HXU::MakeArray({kLowest, kHighest}));
    threshold.Execute();
}

void MeasureObjects(const api::Image& image)
{
    // New regions in each pass, so that no values are left from the one before.
    const api::Unknown regions = Engine().CreateObject(u"HxRegions", image);
    Segment(regions);
    for (const auto name : {u"mRgnArea", u"mRgnPixelCentroidX", u"mRgnPixelCentroidY"}) {
        const Variant values =
            Engine().MemberObject(regions, name).As<api::Dispatch>().Get(u"Value");
        // Each blob has to come out as one region with one value. Blobs that merged or got lost
        // would make the timing meaningless.
        Require(values.Elements<double>().size() == kObjects, E_UNEXPECTED);
    }
}

void ThresholdToAreasAndCentroids(benchmark::State& state)
{
    const cv::Mat pixels = BlobImage(kObjects);
    const api::Image image = ToHostImage(pixels);
    const auto withOpenCv = [&] {
        // Declared inside, unlike buffers that are kept, so that OpenCV allocates its results in
        // each pass as the regions do.
        cv::Mat mask, labels, stats, centroids;
        // Both limits are inclusive here, and the mask holds 255 or 0.
        cv::inRange(pixels, kLowest, kHighest, mask);
        cv::connectedComponentsWithStats(mask, labels, stats, centroids, 4);
    };
    const auto measure = [&] { MeasureObjects(image); };
    Compare(state, {0.5, "OpenCV inRange and labelling"}, measure, withOpenCv);
    // Twice the image in all, and the image is there already.
    MeasurePeakMemory(state, double(pixels.total()), measure);
}
HX_BENCHMARK(ThresholdToAreasAndCentroids);

std::vector<api::BitMask> StackOfMasks(int blobsPerFrame)
{
    constexpr unsigned kFrames = 8;
    std::vector<api::BitMask> masks;
    for (unsigned frame = 0; frame < kFrames; ++frame) {
        const api::Image image = ToHostImage(BlobImage(blobsPerFrame, frame));
        // The new mask is stored first, and the reference that emplace_back returns is then
        // segmented in place.
        Segment(masks.emplace_back(Engine().CreateObject(u"HxBitMask", image).As<api::BitMask>()));
    }
    return masks;
}

// The order is fixed: set up the labelling, append the masks from first to last, then label. The
// masks are only read and serve each pass again.
void LabelStack(const std::vector<api::BitMask>& masks)
{
    const auto stack = Engine().CreateObject(u"HxBitMask").As<api::BitMask3D>();
    stack.InitializeLabeling(hxroConnect8);
    for (const api::BitMask& mask : masks)
        stack.AppendBitMaskForLabeling(mask);
    stack.DoLabeling();
}

/// Ten times the blobs in each frame.
void GrowthOfLabelling3D(benchmark::State& state)
{
    constexpr int kBlobs = 50'000;
    // For 50,000 blobs in each of 8 frames this comes to 102,400,000 bytes.
    constexpr double kBytesPerBlob = 256;
    const auto many = StackOfMasks(kBlobs);
    const auto few = StackOfMasks(kBlobs / 10);
    Compare(
        state, kLinearGrowth, [&] { LabelStack(many); }, [&] { LabelStack(few); });
    // Memory follows the blobs, not their pairs.
    MeasurePeakMemory(state, kBytesPerBlob * kBlobs * double(many.size()),
                      [&] { LabelStack(many); });
}
HX_BENCHMARK(GrowthOfLabelling3D);

} // namespace
} // namespace hx::bench
