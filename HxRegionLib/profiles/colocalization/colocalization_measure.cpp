#include "HxRegionLib/features/host_objects.h"
#include "HxRegionLib/measures/features_measure.h"
#include "HxRegionLib/profiles/classes.h"
#include "HxRegionLib/profiles/colocalization/colocalization.h"
#include "interfaces/HxRegionLib/measure_classes.h"
#include "interfaces/HxRegionLib/measure_ids.h"

namespace hx::region {
namespace {

/// The measurements are in the order of the statistics, but the regression line has none.
hxColocStatsInd StatisticOf(LONG id)
{
    if (id == ID_maRgnColocPearsonAbove)
        return hxclsi_PearsonAbove;
    return static_cast<hxColocStatsInd>(id - ID_maRgnColocPearson);
}

/// One statistic of the Colocalization of its regions, which computes all of them in one pass.
class CHxColocalizationMeasureLM final : public tCHxMeasureFeatsOperator<IHxColocalizationMeasure> {
public:
    CHxColocalizationMeasureLM() : tCHxMeasureOperator(MeasureFamily::Colocalization) {}

private:
    void ComputeNumbers(std::span<double> values) override
    {
        Colocalization()->ValuesForMeasure(StatisticOf(Id()), values);
    }

    void OnDependenciesChanged(hxMeasurementDependencyFlags) override
    {
        Colocalization()->ClearRegionStats();
    }

    // This may be the last of the measurements, after which nobody would see the changes.
    void DisconnectFrom(const api::ObjMgrItem& item) override
    {
        if (const auto colocalization = std::exchange(colocalization_, nullptr))
            colocalization->ClearRegionStats();
        tCHxMeasureOperator::DisconnectFrom(item);
    }

    ComPtr<CHxColocalization> Colocalization()
    {
        const auto regions = Parent<api::Regions>();
        colocalization_ = ImplementationOf<CHxColocalization>(
            RequireHostEngine(regions.Get()).MemberObject(regions, u"Colocalization").Get());
        Require(colocalization_, E_POINTER);
        return colocalization_;
    }

    ComPtr<CHxColocalization> colocalization_;
};

} // namespace

const HXU::ClassEntry kColocalizationMeasureClass{CLSID_HxColocalizationMeasureLM,
                                                  u"HxRegionLib.HxColocalizationMeasureLM",
                                                  Allocate<CHxColocalizationMeasureLM>};

} // namespace hx::region
