#include "HxRegionLib/features/model/feature_queries.h"
#include "HxRegionLib/features/points.h"
#include "HxRegionLib/measures/basic/best_fit.h"
#include "HxRegionLib/measures/classes.h"
#include "HxRegionLib/measures/features_measure.h"
#include "HxRegionLib/measures/result_features.h"
#include "interfaces/HxRegionLib/measure_classes.h"

namespace hx::region {
namespace {

void StoreFit(const api::Features& result, const LineFit& line)
{
    StoreResultOutlines(result, std::array{Polyline{line.first, line.second}});
}

void StoreFit(const api::Features& result, const CircleFit& circle)
{
    const double diameter = 2 * circle.radius;
    StoreResultEllipses(result, std::array{Ellipse{ToDouble(circle.centre), diameter, diameter}});
}

void StoreFit(const api::Features& result, const Arc& arc)
{
    StoreResultArc(result, arc);
}

template <class Fit>
void StoreFitIfAny(const api::Features& result, const std::optional<Fit>& fit)
{
    if (fit)
        StoreFit(result, *fit);
    else
        result.Reset();
}

class CHxMeasPtBestFit final : public tCHxMeasureFeatsOperator<IHxMeasPtBestFit> {
public:
    CHxMeasPtBestFit() : tCHxMeasureOperator(MeasureFamily::PointBestFit) {}

    HRESULT get_OutliersFraction(double* fraction) override
    {
        return Guarded(kIdOutliersFraction, [&] {
            Require(InputFeatures(), E_POINTER);
            Out(fraction) = ParentFeatures<CHxPoints>().OutliersFraction();
        });
    }

    HRESULT put_OutliersFraction(double fraction) override
    {
        return Guarded(kIdOutliersFraction, [&] {
            CHxPoints& points = ParentFeatures<CHxPoints>();
            if (fraction == points.OutliersFraction())
                return;
            points.SetOutliersFraction(fraction);
            for (const LONG id : {ID_mlPtBestFitLineAsLine, ID_mrPtBestFitCircleAsRegion,
                                  ID_mlPtBestFitArcAsLine}) {
                if (const api::Measure fit = FindSibling(id))
                    fit.SetValueStale(hxmdfFeatureData, false);
            }
            FireObjectNotify(kIdOutliersFraction);
        });
    }

private:
    void ComputeFeatures(const api::Features& result) override
    {
        const CHxPoints& points = ParentFeatures<CHxPoints>();
        const std::vector<CHxPointF> locations = AllPoints(points.Data());
        const double outliers = points.OutliersFraction();
        if (Id() == ID_mlPtBestFitLineAsLine)
            StoreFitIfAny(result, BestFitLine(locations, outliers));
        else if (Id() == ID_mrPtBestFitCircleAsRegion)
            StoreFitIfAny(result, BestFitCircle(locations, outliers));
        else
            StoreFitIfAny(result, ArcAlong(locations, BestFitCircle(locations, outliers)));
    }
};

} // namespace

const HXU::ClassEntry kMeasPtBestFitClass{CLSID_HxMeasPtBestFit, u"HxRegionLib.HxMeasPtBestFit",
                                          Allocate<CHxMeasPtBestFit>};

} // namespace hx::region
