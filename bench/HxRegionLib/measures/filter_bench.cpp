// Filtering and statistics, on a scripted measurement whose value is ready.

#include "bench/support/ratio.h"
#include "common/values/arrays.h"
#include "interfaces/HxRegionLib/features.h"
#include "interfaces/HxRegionLib/measure.h"
#include "interfaces/HxRegionLib/measures.h"
#include "interfaces/HxRegionLib/user_measure.h"
#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"
#include "platform/com/connection_point.h"
#include "platform/typelib/dispatch_impl.h"

#include <random>

namespace hx::bench {
namespace {

// Ten times the smaller count, to match the linear growth that the comparisons are held to.
constexpr std::size_t kManyFeatures = 100'000;
constexpr std::size_t kFewFeatures = kManyFeatures / 10;

// Stands in for a user's script: it answers the events of a user measurement with one random value
// for each feature.
class RandomValues final : public Implements<DispatchImpl<IHxUserMeasureEvents>> {
public:
    // Writes an answer for the dependencies alone. For any other attribute the answer stays as the
    // caller passed it.
    HRESULT GetAttributes(IHxMeasure*, hxMeasurementAttributeID id, VARIANT* answer) override
    {
        // By default a measurement needs an image.
        if (id == hxmaidDependencies)
            *answer = Variant(hxmdfFeatureData);
        return S_OK;
    }

    HRESULT ComputeValue(IHxMeasure*, IDispatch* parent, VARIANT* value) override
    {
        std::vector<double> values(api::Features::Query(parent).Count());
        // Seeded alike on each call, so that a repeated computation gives the same values. The
        // small set gets the first 10,000 values of the large one.
        std::mt19937 random;
        for (double& each : values)
            each = std::uniform_real_distribution(-1.0, 1.0)(random);
        *value = HXU::MakeArray(values);
        return S_OK;
    }
};

// Points with the scripted measurement enabled as a filter. The constructor filters once, so the
// values exist before any timing starts.
class MeasuredPoints {
public:
    explicit MeasuredPoints(std::size_t count)
    {
        // Has to come before the measurement is asked for by its name below.
        engine_.RegisterUserMeasure(u"Random", script_);
        // One call with index -1 sets all the points, from an array of count rows with x and y.
        points_.SetFeaturePoints(-1, HXU::NewArray<float>({count, 2}));
        measure_ = measures_.Item(u"Random");
        measure_.SetRangeMin(0);
        measure_.SetEnabled(true);
        Filter();
        // The values lie between -1 and 1, so a minimum of 0 drops about half of them. If all were
        // still counted, the benchmark would time a filter that does nothing.
        Require(std::cmp_less(measure_.Count(), count), E_FAIL, "Nothing was filtered out.");
    }

    void Filter() const { measures_.Filter(); }

    void Summarize() const
    {
        // Marked stale first, so that each pass works out the deviation anew instead of reading
        // the last one.
        measure_.SetValueStale(hxmdfFeaturesStatus);
        benchmark::DoNotOptimize(measure_.StdDev());
    }

private:
    const api::Engine engine_ = api::Engine::Create(CLSID_HxApplication);
    const api::UserMeasure script_ = api::UserMeasure::Create(CLSID_HxUserMeasure);
    // Declared after the script, so that it is made once the script exists and is destroyed before
    // it. The handler is connected by the time the constructor registers the measurement.
    const EventConnection connection_{script_.Raw(), IHxUserMeasureEvents::kIid,
                                      Make<RandomValues>()->ControllingUnknown()};
    const api::Points points_ = engine_.CreateObject(u"HxPoints").As<api::Points>();
    const api::Measures measures_ = engine_.MemberObject(points_, u"Measures").As<api::Measures>();
    api::Measure measure_;
};

// Builds both sets before Compare, then calls the same member function on each.
void CompareGrowth(benchmark::State& state, void (MeasuredPoints::*work)() const)
{
    const MeasuredPoints many(kManyFeatures);
    const MeasuredPoints few(kFewFeatures);
    Compare(
        state, kLinearGrowth, [&] { (many.*work)(); }, [&] { (few.*work)(); });
}

void GrowthOfFilter(benchmark::State& state)
{
    CompareGrowth(state, &MeasuredPoints::Filter);
}
HX_BENCHMARK(GrowthOfFilter);

void GrowthOfStatistics(benchmark::State& state)
{
    CompareGrowth(state, &MeasuredPoints::Summarize);
}
HX_BENCHMARK(GrowthOfStatistics);

} // namespace
} // namespace hx::bench
