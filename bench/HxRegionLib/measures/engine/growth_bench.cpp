// For each measurement of the region engine, the cost of ten times the regions.

#include "bench/HxRegionLib/blob_image.h"
#include "bench/support/ratio.h"
#include "common/values/arrays.h"
#include "interfaces/HxRegionLib/measure.h"
#include "interfaces/HxRegionLib/measure_ids.h"
#include "interfaces/HxRegionLib/measures.h"
#include "interfaces/HxRegionLib/regions.h"
#include "interfaces/HxRegionLib/threshold.h"
#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/images.h"

#include <cstring>

namespace hx::bench {
namespace {

/// Whole rows of the blob image, so that its area grows tenfold too.
constexpr int kFewRegions = 1'280;

/// Regions on a colour image, to which every measurement applies.
class Scene {
public:
    explicit Scene(int count)
    {
        cv::Mat pixels;
        cv::cvtColor(BlobImage(count), pixels, cv::COLOR_GRAY2RGB);
        image_ = engine_.Images().Add(u"", pixels.cols, pixels.rows, 1, hxptRGB8, hxicfTemporary);
        std::memcpy(image_.CreateDataAccess().RowPointer(0, hxdaWrite), pixels.data,
                    pixels.total() * pixels.elemSize());

        regions_ = engine_.MemberObject(image_, u"RegionFeatures").As<api::Regions>();
        const auto threshold = engine_.MemberObject(regions_, u"Threshold").As<api::Threshold>();
        threshold.SetIntensityRange(-1, HXU::MakeArray({128, 255}));
        threshold.Execute();
    }

    api::Measure Measure(LONG id) const
    {
        return engine_.MemberObject(regions_, u"Measures").As<api::Measures>().Item(id);
    }

    /// Has everything made anew, the outlines included: a move leaves nothing to build on.
    void Recompute(LONG id)
    {
        regions_.Move(step_, 0);
        step_ = -step_;
        Measure(id).Compute();
    }

private:
    api::Engine engine_ = api::Engine::Create(CLSID_HxApplication);
    api::Image image_;
    api::Regions regions_;
    float step_ = 1;
};

void GrowthOfMeasurement(benchmark::State& state)
{
    const auto id = static_cast<LONG>(state.range());
    Scene many(10 * kFewRegions);
    Scene few(kFewRegions);
    Compare(
        state, kLinearGrowth, [&] { many.Recompute(id); }, [&] { few.Recompute(id); });
}
HX_BENCHMARK(GrowthOfMeasurement)->DenseRange(ID_mRgnArea, ID_maRgnFourierDescriptor);

} // namespace
} // namespace hx::bench
