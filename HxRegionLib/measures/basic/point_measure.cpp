/*
 * Reports the position of each point or the image value found there. Positions are calibrated and
 * go straight to StoreCoordinates. Densities read only the part of the image around the points,
 * and the measurement id decides whether the values are calibrated.
 */
#include "HxRegionLib/features/model/feature_queries.h"
#include "HxRegionLib/features/points.h"
#include "HxRegionLib/measures/basic/coordinates.h"
#include "HxRegionLib/measures/classes.h"
#include "HxRegionLib/measures/features_measure.h"
#include "common/host_access/aoi.h"
#include "common/values/arrays.h"
#include "interfaces/HxRegionLib/measure_classes.types.h"
#include "interfaces/host/image_data.h"

namespace hx::region {
namespace {

/// The pixels of the image that enter the values at the points.
CHxRect PixelsAround(PointSpan points, const api::Image& image)
{
    if (!image || points.empty())
        return {};
    // A value between pixels needs the neighbours, also at the outermost point.
    CHxRectF area = PointsBoundingRect(points);
    area.Inflate(1, 1);
    area = area.ClippedTo(ToFloat(HXU::GetImageBounds(image.Get())));
    return area.IsEmpty() ? CHxRect{} : PointToPixel(area);
}

void ComputeDensities(PointSpan points, const api::Image& image, bool calibrated,
                      std::span<double> values)
{
    const CHxRect area = PixelsAround(points, image);
    // Without an image, or with the points too far outside it, there is nothing to read and each
    // density is 0.
    if (area.IsEmpty()) {
        std::ranges::fill(values, 0);
        return;
    }

    std::vector<double> positions;
    // The data view starts at the corner of the area, so positions are made relative to that
    // corner: x = 12.5 with area.left = 11 becomes 1.5.
    for (const CHxPointF point : points)
        positions.insert(positions.end(),
                         {double{point.x} - area.left, double{point.y} - area.top});
    const api::ImageData view =
        image.CreateDataAccess(Variant::Missing(), hxiiAllChannels, hxiiCurrentFrame, area.left,
                               area.top, area.right, area.bottom);
    const Variant found = view.ValuesAt(HXU::MakeArray(positions), hxiiAllChannels, calibrated);
    std::copy_n(HXU::ArrayArgument<double>(found, values.size()).begin(), values.size(),
                values.begin());
}

class CHxMeasPtBasic final : public tCHxMeasureFeatsOperator<IHxMeasure> {
public:
    CHxMeasPtBasic() : tCHxMeasureOperator(MeasureFamily::Point) {}

private:
    void ComputeNumbers(std::span<double> values) override
    {
        const CHxPoints& points = ParentFeatures<CHxPoints>();
        // The density ids must be caught first, since the other branch takes the id as an offset
        // from ID_mPtLocationX.
        if (Id() == ID_mPtDensity || Id() == ID_mPtDensityUncalib) {
            // The look-up takes the stored points and not the calibrated ones, because they have
            // to address pixels of the image.
            ComputeDensities(AllPoints(points.Data()), CachedImage(), Id() == ID_mPtDensity,
                             values);
        } else {
            StoreCoordinates(points.Points(Units::Calibrated).FeaturePositions(),
                             CoordinatesOf(Id(), ID_mPtLocationX), values);
        }
    }
};

} // namespace

const HXU::ClassEntry kMeasPtBasicClass{CLSID_HxMeasPtBasic, u"HxRegionLib.HxMeasPtBasic",
                                        Allocate<CHxMeasPtBasic>};

} // namespace hx::region
