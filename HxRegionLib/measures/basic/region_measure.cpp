/*
 * Computes region measurements from the outlines, the pixel rows, the nesting links or the mean
 * colours of the regions. The class answers an id by one of three routes: plain numbers, integers
 * and lists, or new features. The four colour values are derived from three sibling measurements,
 * so a change reported to one of them is passed on to those siblings. The free functions before
 * the class do the calculations and keep no state.
 */
#include "HxRegionLib/features/regions.h"
#include "HxRegionLib/geometry/convex_hull.h"
#include "HxRegionLib/measures/basic/boundary_form.h"
#include "HxRegionLib/measures/basic/coordinates.h"
#include "HxRegionLib/measures/classes.h"
#include "HxRegionLib/measures/engine/region_moments.h"
#include "HxRegionLib/measures/features_measure.h"
#include "HxRegionLib/measures/measures.h"
#include "HxRegionLib/measures/result_features.h"
#include "common/values/arrays.h"

namespace hx::region {
namespace {

/// For each child, the index of the region that it belongs to; negative for none.
using Owners = std::span<const int32_t>;

void ComputeNestingDepths(Owners parents, std::span<double> depths)
{
    // Follows the parent links up to a negative one and counts the steps: parents {-1, 0, 1} give
    // depths 0, 1, 2. The links must not form a loop, or the walk would not end.
    for (size_t index = 0; index < parents.size(); ++index) {
        depths[index] = 0;
        for (int32_t parent = parents[index]; parent >= 0; parent = parents[parent])
            ++depths[index];
    }
}

void CountChildren(Owners owners, std::span<double> counts)
{
    // Owners {-1, 0, 0} give counts {2, 0, 0}; a region without children keeps the 0 written here.
    std::ranges::fill(counts, 0);
    for (const int32_t owner : owners) {
        if (owner >= 0)
            ++counts[owner];
    }
}

/// An array of arrays: the children of each region, ascending.
Variant ChildLists(Owners owners, int32_t regionCount)
{
    std::vector<std::vector<int32_t>> children(regionCount);
    // Going through the children in index order is what makes each list ascending. A region
    // without children gets an empty array, so the outer array has regionCount entries.
    for (int32_t child = 0; child < std::ssize(owners); ++child) {
        if (owners[child] >= 0)
            children[owners[child]].push_back(child);
    }
    Variant lists = HXU::NewArray<Variant>(children.size());
    std::ranges::transform(children, lists.Elements<Variant>().begin(),
                           [](const auto& list) { return HXU::MakeArray(list); });
    return lists;
}

std::vector<int32_t> HoleParents(const CHxRegions& regions)
{
    std::vector<int32_t> parents(regions.Data().Count(), kNoFeature);
    // In a collection of holes, sourceFlags holds the index of the parent region. For other
    // collections the loop does not start and each entry stays kNoFeature.
    for (int32_t index = 0; regions.IsHoles() && index < std::ssize(parents); ++index)
        parents[index] = regions.Data().Record(index).sourceFlags;
    return parents;
}

std::vector<Ellipse> EquivalentEllipses(const CHxFeaturesData& regions)
{
    std::vector<Ellipse> ellipses;
    for (int32_t index = 0; index < regions.Count(); ++index) {
        const Moments moments = MomentsOf(RegionRows(regions, index));
        const EllipseAxes axes = EquivalentEllipse(moments);
        // The axis angle goes from radians to degrees with its sign reversed: pi / 6 becomes -30
        // before it is normalized.
        ellipses.push_back({moments.Centroid(), axes.major, axes.minor,
                            NormalizeDegrees(-axes.radians / kRadiansPerDegree)});
    }
    return ellipses;
}

std::vector<Polyline> ConvexHulls(const CHxFeaturesData& regions)
{
    std::vector<Polyline> hulls;
    for (int32_t index = 0; index < regions.Count(); ++index)
        hulls.push_back(ConvexHull(regions.Points(index)));
    return hulls;
}

// ComputeColorValues indexes its lists by this order, so 0 is red, 1 is green and 2 is blue.
constexpr LONG kMeanColors[] = {ID_mRgnMeanRed, ID_mRgnMeanGreen, ID_mRgnMeanBlue};

bool IsColorValue(hxMeasurementIDs id)
{
    return id >= ID_mRgnSaturation && id <= ID_mRgnQofYIQ;
}

double ColorValue(hxMeasurementIDs id, double red, double green, double blue)
{
    // Tested first, because std::max and std::min give results that depend on the argument order
    // when a NaN is among them.
    if (IsNaNValue(red) || IsNaNValue(green) || IsNaNValue(blue))
        return NaNValue();
    switch (id) {
    case ID_mRgnYofYIQ:
        return 0.299 * red + 0.587 * green + 0.114 * blue;
    case ID_mRgnIofYIQ:
        return 0.596 * red - 0.275 * green - 0.321 * blue;
    case ID_mRgnQofYIQ:
        return 0.212 * red - 0.523 * green + 0.311 * blue;
    default:
        return std::max({red, green, blue}) - std::min({red, green, blue});
    }
}

class CHxMeasRgnBasic final : public tCHxMeasureFeatsOperator<IHxMeasure> {
public:
    CHxMeasRgnBasic() : tCHxMeasureOperator(MeasureFamily::RegionBasic) {}

private:
    void ComputeNumbers(std::span<double> values) override
    {
        // Colour values must leave before the switch, whose default takes the id as a centroid
        // coordinate.
        if (IsColorValue(Id()))
            return ComputeColorValues(values);

        const CHxRegions& regions = ParentFeatures<CHxRegions>();
        switch (Id()) {
        case ID_mRgnNestingDepth:
            return ComputeNestingDepths(regions.Data().EnclosingFeatures(), values);
        case ID_mRgnNestedChildrenCount:
            return CountChildren(regions.Data().EnclosingFeatures(), values);
        case ID_mRgnIllFormed:
            for (int32_t index = 0; index < std::ssize(values); ++index)
                values[index] = ClassifyBoundary(regions.Data(), index);
            return;
        default:
            return StoreCoordinates(regions.Points(Units::Calibrated).FeaturePositions(),
                                    CoordinatesOf(Id(), ID_mRgnCentroidX), values);
        }
    }

    Variant ComputeOtherNumbers() override
    {
        const CHxRegions& regions = ParentFeatures<CHxRegions>();
        const CHxFeaturesData& data = regions.Data();
        switch (Id()) {
        case ID_miRgnHoleParent:
            return HXU::MakeArray(HoleParents(regions));
        case ID_mvRgnHoleIndices:
            return ChildLists(data.HoleOwners(), data.Count());
        case ID_miRgnNestedWithinIndex:
            return HXU::MakeArray(data.EnclosingFeatures());
        // What remains is the list of nested children, the reverse of the parent index: parents
        // {-1, 0, 0} give {{1, 2}, {}, {}}.
        default:
            return ChildLists(data.EnclosingFeatures(), data.Count());
        }
    }

    void ComputeFeatures(const api::Features& result) override
    {
        const CHxRegions& regions = ParentFeatures<CHxRegions>();
        switch (Id()) {
        case ID_mpRgnCentroidAsPoint:
            return StoreResultPoints(result, regions.Points(Units::Pixels).FeaturePositions());
        case ID_mrRgnHolesAsRegions:
            return result.CopyFrom(Parent<api::Regions>().Holes());
        case ID_mrRgnEquivEllipseAsRegions:
            result.SetOptionFlags(hxofDefaultFreeEllipse, hxofDefaultFreeEllipse);
            return StoreResultEllipses(result, EquivalentEllipses(regions.Data()));
        default:
            return StoreResultOutlines(result, ConvexHulls(regions.Data()));
        }
    }

    // A client that reports a change to this measurement alone expects new mean colours too.
    void OnDependenciesChanged(hxMeasurementDependencyFlags changed) override
    {
        if (!IsColorValue(Id()))
            return;
        for (const LONG id : kMeanColors) {
            // A mean colour that is not among the siblings is passed over.
            if (const api::Measure mean = FindSibling(id))
                mean.SetValueStale(changed, false);
        }
    }

    void ComputeColorValues(std::span<double> values)
    {
        std::vector<std::vector<double>> means;
        // Each mean is read as a list with one number for each region; the three lists are then
        // combined index by index.
        for (const LONG id : kMeanColors)
            means.push_back(
                HXU::ToVector<double>(ParentMeasures().Member(id).Get(u"value"), values.size()));
        for (size_t index = 0; index < values.size(); ++index)
            values[index] = ColorValue(Id(), means[0][index], means[1][index], means[2][index]);
    }
};

} // namespace

const HXU::ClassEntry kMeasRgnBasicClass{CLSID_HxMeasRgnBasic, u"HxRegionLib.HxMeasRgnBasic",
                                         Allocate<CHxMeasRgnBasic>};

} // namespace hx::region
