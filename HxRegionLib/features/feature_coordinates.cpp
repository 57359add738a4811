/*
 * Moves coordinates between the feature data and the caller's VARIANTs. The readers check the
 * index, find the caller's variable, let PrepareForPoints pick the element type, and store x and y
 * alternately; without a variable they return a count. Writing replaces or appends a feature and
 * then fires the event that fits. ReadLineSegments and BoundingBoxOf answer questions about the
 * mask and the extent, with special treatment of a reset collection.
 */
#include "HxRegionLib/features/feature_coordinates.h"

#include "HxRegionLib/features/messages.h"
#include "HxRegionLib/features/model/feature_queries.h"
#include "HxRegionLib/features/model/feature_shaping.h"
#include "common/values/arrays.h"
#include "interfaces/host/errors.h"

namespace hx::region {
namespace {

using HXU::CHxSafeArray;

// A negative index means all features and is allowed for points only. It also passes the upper
// check on an empty collection, where the answer is then a count of 0.
void CheckFeatureIndex(const CHxFeaturesData& data, LONG index)
{
    Require(index >= 0 || data.IsPoints(), kNegativeIndex);
    Require(index < data.Count(), hxheIndexOutOfRange);
}

/// The caller's variable; null when only the count is wanted.
VARIANT* ResultVariable(VARIANT* result)
{
    // VT_ERROR is how Automation passes an omitted argument; VT_NULL is treated the same way.
    VARIANT* variable = FollowReferences(result);
    return variable && variable->vt != VT_ERROR && variable->vt != VT_NULL ? variable : nullptr;
}

/// The type of the coordinates that a variable takes. An empty one is given room for the points.
VARTYPE PrepareForPoints(VARIANT& variable, size_t pointCount)
{
    if (variable.vt == VT_EMPTY)
        variable = HXU::NewArray<CHxPointF>(pointCount);
    // The first type that the variable can hold wins, so the order matters. A new array for an
    // empty variable is made of float points and meets VT_R4 first.
    for (const VARTYPE type : {VT_R4, VT_I4, VT_I2, VT_R8}) {
        if (CHxSafeArray::CountConvertible(variable, type) != 0)
            return type;
    }
    Throw(kUnsupportedOutType);
}

template <class T>
void StoreAs(VARIANT& variable, PointSpan points)
{
    // Two elements per point: (1.5, 2) and (3, 4) are stored as 1.5, 2, 3, 4. Integer types get
    // pixel positions through PointToPixel.
    T* out = HXU::VariantStoreArray<T>(variable, 2 * points.size()).data();
    for (const CHxPointF point : points) {
        for (const float coordinate : {point.x, point.y}) {
            if constexpr (std::is_integral_v<T>)
                *out++ = static_cast<T>(PointToPixel(coordinate));
            else
                *out++ = coordinate;
        }
    }
}

LONG StorePoints(VARIANT& variable, VARTYPE type, PointSpan points)
{
    if (type == VT_R4)
        StoreAs<float>(variable, points);
    else if (type == VT_R8)
        StoreAs<double>(variable, points);
    else if (type == VT_I4)
        StoreAs<LONG>(variable, points);
    else
        StoreAs<int16_t>(variable, points);
    return static_cast<LONG>(points.size());
}

} // namespace

LONG ReadFeaturePoints(const CHxFeaturesData& data, LONG index, VARIANT* result)
{
    CheckFeatureIndex(data, index);
    // `points` may be a view of this vector, which therefore has to live until the end of the
    // function.
    const std::vector<CHxPointF> all = index < 0 ? AllPoints(data) : std::vector<CHxPointF>();
    const PointSpan points = index < 0 ? all : data.Points(index);
    VARIANT* variable = ResultVariable(result);
    if (!variable || points.empty())
        return static_cast<LONG>(points.size());

    const VARTYPE type = PrepareForPoints(*variable, points.size());
    // Single points are merely converted to integers. Lines and regions asked for as integers give
    // their outline pixels instead.
    if (data.IsPoints() || type == VT_R4 || type == VT_R8)
        return StorePoints(*variable, type, points);
    const PixelSpan pixels = data.SubFeature(index).GetPixelPoints();
    // The number of pixels is capped by the number of points, for which the array was prepared.
    // With 4 points, 6 pixels give 4 pairs and 3 pixels give 3.
    return StorePoints(*variable, type,
                       ToFloat(pixels.first(std::min(pixels.size(), points.size()))));
}

LONG ReadOutline(const CHxFeaturesImpl& core, OutlineCache& cache, OutlineRequest request,
                 VARIANT* result)
{
    // Points have no separate outlines, so any index asked for is replaced before the check.
    if (core.Data().IsPoints())
        request.index = kAllFeatures;
    CheckFeatureIndex(core.Data(), request.index);
    const Scale scale = core.PixelScale(Units::Calibrated);
    // Whatever scale the caller put in the request is overwritten with the calibrated one.
    request.scale = {scale.x, scale.y};

    const PointSpan points = cache.Get(core.Data(), request);
    VARIANT* variable = ResultVariable(result);
    if (!variable || points.empty())
        return static_cast<LONG>(points.size());

    const VARTYPE type = PrepareForPoints(*variable, points.size());
    const int ratio = CHxSafeArray::CountConvertible(*variable, type);
    // This check comes before storing, which would otherwise replace a short array. For 5 points
    // the array needs 10 elements.
    Require(CHxSafeArray::AccessData(*variable, ratio).count >= 2 * points.size(),
            hxheTooFewElements);
    return StorePoints(*variable, type, points);
}

void WriteFeaturePoints(CHxFeaturesImpl& core, LONG index, const VARIANT& points)
{
    CHxFeaturesData& data = core.Data();
    // Only the lower end is checked, since an index beyond the last feature can mean an addition.
    Require(index >= 0 || data.IsPoints(), kNegativeIndex);
    const HXU::ArrayArgument<float> coordinates(points, index < 0 ? 0 : 2);
    std::vector<CHxPointF> pairs(coordinates.size() / 2);
    for (size_t i = 0; i < pairs.size(); ++i)
        pairs[i] = {coordinates[2 * i], coordinates[2 * i + 1]};

    // Taken before the data changes. With 3 features before, index 3 is announced as added and
    // index 1 as changed.
    const LONG before = data.Count();
    AddFeature(data, index, pairs);
    // A negative index sets all the points at once, so no single feature can be named.
    if (index < 0)
        core.Events().NotifyRestructured(ID_IHxFeatures_SetFeaturePoints, data.Count());
    else
        AnnounceFeatureSet(core, ID_IHxFeatures_SetFeaturePoints, index, before);
}

LONG ReadLineSegments(const CHxFeaturesData& data, VARIANT& result, LONG y, Run columns)
{
    // At least 1, because a reset collection answers with one run even if its mask has none.
    const LONG capacity = std::max(data.MaxMaskRunsPerRow(), 1);
    VARIANT& variable = HXU::ResolveVariantTarget(result);
    // An omitted result asks how much room to provide: this many runs, of two elements each.
    if (variable.vt == VT_ERROR)
        return capacity;
    Require(variable.vt == VT_EMPTY || CHxSafeArray::CountConvertible(variable, VT_I4) != 0,
            kUnsupportedOutType);

    std::vector<Run> runs;
    const RunSpan row = data.MaskScanList().Row(y);
    // Reversed columns, such as 1 to 0, ask for the whole row. This is tested before the reset
    // case, which would hand the reversed pair back as a run.
    if (columns.x0 > columns.x1)
        runs.assign(row.begin(), row.end());
    else if (data.IsReset())
        runs.push_back(columns);
    else
        ClipRuns(row, columns, runs);

    // Room is made for the fullest row, so that an array made once can serve the others. The
    // return value tells how many runs were written.
    LONG* out = HXU::VariantStoreArray<LONG>(variable, 2 * static_cast<size_t>(capacity)).data();
    for (const Run run : runs) {
        *out++ = run.x0;
        *out++ = run.x1;
    }
    return static_cast<LONG>(runs.size());
}

CHxRectF BoundingBoxOf(const CHxFeaturesImpl& core, const VARIANT& selector)
{
    const CHxFeaturesData& data = core.Data();
    const HXU::CHxSelector selection = core.Select(selector);
    // In these cases the mask is not the sum of the features, so its own bounds are used.
    if (data.IsReset() || (selection.IsWhole() && data.HasOption(hxofInvertFeatureMask)))
        return ToFloat(MaskBounds(data));

    // Grows with each selected feature; a selection without any leaves the rectangle as
    // constructed.
    CHxRectF bounds;
    for (const LONG index : selection)
        bounds.UnionWith(FeatureBoundsF(data, index));
    return bounds;
}

void AnnounceFeatureSet(CHxFeaturesImpl& core, hxRegionLibPropertyIDs id, LONG index,
                        LONG countBefore)
{
    if (index >= countBefore)
        core.Events().NotifyFeatureAdded(id, index, 1);
    else
        core.Events().NotifyCoordinatesChanged(id, index);
}

} // namespace hx::region
