#include "bench/support/ratio.h"
#include "common/values/arrays.h"
#include "interfaces/HxRegionLib/displayed_objects.h"
#include "interfaces/HxRegionLib/regions.h"
#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"

namespace hx::region {
namespace {

constexpr double kLinearGrowth = 12;

/// Hexagons on a grid.
api::Features Polygons(const api::Engine& engine, LONG count)
{
    const auto regions = engine.CreateObject(u"HxRegions").As<api::Features>();
    for (LONG i = 0; i < count; ++i) {
        const float x = 20.0f * (i % 100);
        const float y = 20.0f * (i / 100);
        regions.SetFeaturePoints(i, HXU::MakeArray({x + 4, y, x + 12, y, x + 16, y + 7, x + 12,
                                                    y + 14, x + 4, y + 14, x, y + 7}));
    }
    return regions;
}

void ShowLabelMoveAndHide(const api::Features& regions)
{
    regions.SetAutoDisplay(true);
    regions.DisplayedObjects().SetLabelText(u"%d");
    regions.Move(1, 1);
    regions.SetAutoDisplay(false);
}

void DisplayTenTimesAsManyFeatures(benchmark::State& state)
{
    const auto engine = api::Engine::Create(CLSID_HxApplication);
    const api::Features many = Polygons(engine, 10'000);
    const api::Features few = Polygons(engine, 1'000);
    bench::Compare(
        state, kLinearGrowth, [&] { ShowLabelMoveAndHide(many); },
        [&] { ShowLabelMoveAndHide(few); });
    engine.Reset();
}
HX_BENCHMARK(DisplayTenTimesAsManyFeatures);

} // namespace
} // namespace hx::region
