/*
 * Measures how saving a features list and loading it back grows with ten times the polygons. The
 * polygons are either all in one item or spread over one item each, so the cost per polygon and
 * the cost per item show separately. The lists are built before measuring starts, and one engine
 * serves both sizes.
 */
#include "bench/HxRegionLib/features/polygons.h"
#include "bench/support/ratio.h"
#include "interfaces/HxRegionLib/features_list.h"
#include "interfaces/host/application.h"
#include "platform/base/byte_order.h"

#include <fmt/format.h>

namespace hx::region {
namespace {

api::FeaturesList NewList(const api::Engine& engine)
{
    return engine.CreateObject(u"HxFeaturesList").As<api::FeaturesList>();
}

api::FeaturesList PolygonsInOneItem(const api::Engine& engine, LONG count)
{
    const api::FeaturesList list = NewList(engine);
    list.Add(bench::Polygons(engine, count), u"Cells");
    return list;
}

api::FeaturesList PolygonsAsItems(const api::Engine& engine, LONG count)
{
    std::string text;
    // For i = 7 the text describes an item Cell7 with the three points (7, 0), (7, 9) and (0, 9).
    for (LONG i = 0; i < count; ++i)
        text += fmt::format("Polygon 0 3\nCell{0} {0} 0 {0} 9 0 9\n", i);
    const api::FeaturesList list = NewList(engine);
    list.LoadList(HXU::MakeArray(AsBytes(text)));
    return list;
}

void SaveAndLoad(const api::FeaturesList& list)
{
    Variant text;
    list.SaveList(&text);
    // The saved form goes back into the list it came from, so each run works on the result of the
    // one before.
    list.LoadList(text);
}

template <class MakeList>
void CompareSizes(benchmark::State& state, MakeList makeList, LONG count)
{
    const auto engine = api::Engine::Create(CLSID_HxApplication);
    const api::FeaturesList many = makeList(engine, count);
    // The count should be a multiple of ten, or the two sizes won't be in the exact ratio.
    const api::FeaturesList few = makeList(engine, count / 10);
    bench::Compare(
        state, bench::kLinearGrowth, [&] { SaveAndLoad(many); }, [&] { SaveAndLoad(few); });
    engine.Reset();
}

void GrowthOfSavingAndLoadingPolygons(benchmark::State& state)
{
    CompareSizes(state, PolygonsInOneItem, 100'000);
}
HX_BENCHMARK(GrowthOfSavingAndLoadingPolygons);

void GrowthOfSavingAndLoadingItems(benchmark::State& state)
{
    CompareSizes(state, PolygonsAsItems, 10'000);
}
HX_BENCHMARK(GrowthOfSavingAndLoadingItems);

} // namespace
} // namespace hx::region
