/*
 * Measures how the cost of showing, labelling, moving and deleting the graphics of a polygon
 * collection grows from 1,000 to 10,000 polygons. The first benchmark reuses its collections,
 * while the second builds a new one in each run.
 */
#include "bench/HxRegionLib/features/polygons.h"
#include "bench/support/ratio.h"
#include "interfaces/HxRegionLib/displayed_objects.h"
#include "interfaces/HxRegionLib/regions.h"
#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"

namespace hx::region {
namespace {

void ShowLabelMoveAndHide(const api::Features& regions)
{
    regions.SetAutoDisplay(true);
    regions.DisplayedObjects().SetLabelText(u"%d");
    regions.Move(1, 1);
    // Turning the display off lets the next run switch it on afresh. The move isn't undone, so
    // five runs add up to a shift of 5 each way.
    regions.SetAutoDisplay(false);
}

void GrowthOfDisplay(benchmark::State& state)
{
    const auto engine = api::Engine::Create(CLSID_HxApplication);
    const api::Features many = bench::Polygons(engine, 10'000);
    const api::Features few = bench::Polygons(engine, 1'000);
    bench::Compare(
        state, bench::kLinearGrowth, [&] { ShowLabelMoveAndHide(many); },
        [&] { ShowLabelMoveAndHide(few); });
    engine.Reset();
}
HX_BENCHMARK(GrowthOfDisplay);

void GrowthOfDeletingObjects(benchmark::State& state)
{
    const auto engine = api::Engine::Create(CLSID_HxApplication);
    const auto showAndDelete = [&](LONG count) {
        // Deleting uses up the displayed objects, so each run needs a fresh collection, and
        // building it counts in the measurement.
        const api::Features regions = bench::Polygons(engine, count);
        regions.SetAutoDisplay(true);
        regions.DisplayedObjects().RemoveGraphObj();
    };
    bench::Compare(
        state, bench::kLinearGrowth, [&] { showAndDelete(10'000); }, [&] { showAndDelete(1'000); });
    engine.Reset();
}
HX_BENCHMARK(GrowthOfDeletingObjects);

} // namespace
} // namespace hx::region
