/*
 * Chooses from the catalogued form of a measurement which of the overridable functions computes
 * its value. ComputeValue turns away identifiers that are not catalogued, sends numeric results
 * through ComputeNumericValue and hands a collection to ComputeFeatures for the rest. That
 * collection is created once and refilled by later computations until the measurement is
 * disconnected.
 */
#include "HxRegionLib/measures/features_measure.h"

#include "common/host_access/application.h"
#include "common/values/arrays.h"
#include "platform/automation/enum_variant.h"

#include <algorithm>

namespace hx::region {
namespace {

[[noreturn]] void ThrowUnknownMeasurement()
{
    Throw(E_FAIL, "The class does not compute a measurement with this identifier.");
}

std::u16string_view ClassOfResult(hxMeasurementResultType type)
{
    if (type == hxmrtHxPoints)
        return u"HxRegionLib.HxPoints";
    return type == hxmrtHxLines ? u"HxRegionLib.HxLines" : u"HxRegionLib.HxRegions";
}

} // namespace

void CHxMeasureFeatsBase::ComputeNumbers(std::span<double>)
{
    ThrowUnknownMeasurement();
}

Variant CHxMeasureFeatsBase::ComputeOtherNumbers()
{
    ThrowUnknownMeasurement();
}

void CHxMeasureFeatsBase::ComputeFeatures(const api::Features&)
{
    ThrowUnknownMeasurement();
}

LONG CHxMeasureFeatsBase::FeatureCount()
{
    return Parent<api::Features>().Count();
}

api::Measure CHxMeasureFeatsBase::FindSibling(LONG id) const
{
    // Asking the host for it by its identifier would create it.
    for (const Variant& child : Enumerate(ParentItem().Raw())) {
        if (const auto item = api::ObjMgrItem::Query(child); item.Id() == id)
            return TargetOf<api::Measure>(item);
    }
    return nullptr;
}

Variant CHxMeasureFeatsBase::ComputeValue()
{
    if (!IsCatalogued())
        ThrowUnknownMeasurement();
    if (ResultType() == hxmrtNumeric)
        return ComputeNumericValue();
    const api::Features result = GetResultFeatures();
    ComputeFeatures(result);
    return result;
}

void CHxMeasureFeatsBase::DisconnectFrom(const api::ObjMgrItem& item)
{
    CHxMeasureBase::DisconnectFrom(item);
    // The collection belongs to the old place in the host; after a new connection
    // GetResultFeatures creates another.
    resultFeatures_ = nullptr;
}

Variant CHxMeasureFeatsBase::ComputeNumericValue()
{
    const ValueShape extents = Shape();
    const auto row = std::span(extents).subspan(1);
    // The first extent stands for the features and the others describe a row. A zero among these
    // means that no rectangular array can be laid out in advance.
    if (GetResultValueType() != VT_R8 || std::ranges::find(row, 0) != row.end())
        return ComputeOtherNumbers();

    // The actual feature count replaces the first extent: 5 features with rows of 2 give a 5 by 2
    // array, which ComputeNumbers sees as ten consecutive doubles.
    hx::Shape shape(FeatureCount());
    for (const LONG extent : row)
        shape.Append(extent);
    Variant value = HXU::NewArray<double>(shape);
    // Entries that ComputeNumbers skips thus stay missing and do not read as zero.
    std::ranges::fill(value.Elements<double>(), NaNValue());
    ComputeNumbers(value.Elements<double>());
    return value;
}

api::Features CHxMeasureFeatsBase::GetResultFeatures()
{
    if (!resultFeatures_) {
        const api::Engine engine = HXU::GetHostEngine(HostItem().Raw(), HXU::ThreadCheck::Skip);
        resultFeatures_ =
            engine.CreateObject(ClassOfResult(ResultType()), CachedImage()).As<api::Features>();
    }
    return resultFeatures_;
}

} // namespace hx::region
