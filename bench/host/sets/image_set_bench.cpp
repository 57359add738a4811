/*
 * Times finding planes in image sets, declaring sources, adding images and removing sets, in most
 * cases by running one job at two sizes and comparing the times. Helpers build the sets and
 * extents, and each benchmark creates its engine before any set and resets it as its last step.
 * Two benchmarks also measure the peak memory of describing 100,000 planes, with a set created
 * before the measurement starts.
 */
#include "bench/support/ratio.h"
#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/images.h"
#include "interfaces/host/set_location.h"
#include "platform/automation/variant.h"

#include <vector>

namespace hx::bench {
namespace {

constexpr int kLookups = 20'000;
// Multiplied by the plane count to give the memory limit: 100 bytes for each of 100,000 planes is
// 10,000,000 bytes.
constexpr double kBytesPerPlane = 100;

api::ImageSetExtents ZExtents(LONG planes)
{
    const auto extents = api::ImageSetExtents::Create(CLSID_HxImageSetExtents);
    extents.SetLength(hxsdZ, planes);
    return extents;
}

api::ImageSet NewSet()
{
    return api::ImageSet::Create(CLSID_HxImageSet);
}

/// A set of planes that lie in one file, and places spread over all of them.
class DeclaredSet {
public:
    explicit DeclaredSet(LONG planes)
    {
        set_.DeclareSource(u"/data/planes.tif", ZExtents(planes), nullptr);
        for (LONG i = 0; i < 1000; ++i) {
            const auto location = api::ImageSetLocations::Create(CLSID_HxImageSetLocations);
            // 7919 shares no factor with 100 or 100,000, so the steps reach planes far apart
            // before any repeats. With i = 13 the product is 102,947, which gives plane 2,947 of
            // 100,000 but plane 47 of 100. The small set therefore meets each plane ten times, the
            // large one 1,000 different planes.
            location.SetIndex(hxsdZ, LONG(std::int64_t{i} * 7919 % planes));
            locations_.push_back(location);
        }
    }

    void FindPlanes() const
    {
        // The locations were built in the constructor, so only lookups are timed; 20,000 lookups
        // go round the 1,000 locations 20 times.
        for (int i = 0; i < kLookups; ++i)
            benchmark::DoNotOptimize(set_.FrameSource(locations_[i % locations_.size()]));
    }

private:
    api::ImageSet set_ = NewSet();
    std::vector<api::ImageSetLocations> locations_;
};

/// The same lookups in both; the target leaves room for the cache misses of the larger.
void FindAPlaneAmong100000(benchmark::State& state)
{
    const auto engine = api::Engine::Create(CLSID_HxApplication);
    const DeclaredSet large(100'000);
    const DeclaredSet small(100);
    Compare(
        state, {3, "among 100"}, [&] { large.FindPlanes(); }, [&] { small.FindPlanes(); });
    engine.Reset();
}
HX_BENCHMARK(FindAPlaneAmong100000);

void GrowthOfDeclaringASource(benchmark::State& state)
{
    const auto engine = api::Engine::Create(CLSID_HxApplication);
    // The set is a temporary, so each pass also pays for creating it and letting it go.
    const auto declare = [](LONG planes) {
        NewSet().DeclareSource(u"/data/planes.tif", ZExtents(planes), nullptr);
    };
    Compare(
        state, kLinearGrowth, [&] { declare(100'000); }, [&] { declare(10'000); });
    const api::ImageSet kept = NewSet();
    MeasurePeakMemory(state, kBytesPerPlane * 100'000,
                      [&] { kept.DeclareSource(u"/data/planes.tif", ZExtents(100'000), nullptr); });
    engine.Reset();
}
HX_BENCHMARK(GrowthOfDeclaringASource);

void GrowthOfAddingAnImage(benchmark::State& state)
{
    const auto engine = api::Engine::Create(CLSID_HxApplication);
    // Frames on demand take no memory until they are read, which nothing here does.
    const auto frames = [&](LONG count) {
        return engine.Images().Add(u"", 4, 4, count, hxptGray8,
                                   hxicfTemporary | hxicfFramesOnDemand);
    };
    // Both images are created before the comparison, which leaves their creation out of the
    // timings.
    const api::Image large = frames(100'000);
    const api::Image small = frames(10'000);
    const auto add = [](const api::Image& image) {
        NewSet().AddImage(image, ZExtents(image.FrameCount()), nullptr);
    };
    Compare(
        state, kLinearGrowth, [&] { add(large); }, [&] { add(small); });
    const api::ImageSet kept = NewSet();
    MeasurePeakMemory(state, kBytesPerPlane * 100'000,
                      [&] { kept.AddImage(large, ZExtents(100'000), nullptr); });
    engine.Reset();
}
HX_BENCHMARK(GrowthOfAddingAnImage);

/// A collection filled with empty sets and emptied one set at a time, as a caller that lets go of
/// each set does.
void GrowthOfRemovingSetsOneByOne(benchmark::State& state)
{
    const auto engine = api::Engine::Create(CLSID_HxApplication);
    const auto fillAndEmpty = [&](int count) {
        auto sets = engine.CreateObject(u"HxImageSetLib.HxImageSets").As<api::ImageSets>();
        for (int i = 0; i < count; ++i)
            sets.Add(u"");
        // Removing index 0 is the hard case for a collection that shifts what remains: 20,000 sets
        // would cost about 200 million moves against 2 million for 2,000, a hundredfold rise where
        // linear growth allows about tenfold.
        while (sets.Count() > 0)
            sets.Remove(Variant(LONG{0}));
    };
    Compare(
        state, kLinearGrowth, [&] { fillAndEmpty(20'000); }, [&] { fillAndEmpty(2'000); });
    engine.Reset();
}
HX_BENCHMARK(GrowthOfRemovingSetsOneByOne);

} // namespace
} // namespace hx::bench
