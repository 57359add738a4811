/*
 * Puts the COM members of IHxMeasure in front of the C++ methods of Body. Each member passes its
 * dispatch identifier and a lambda to Guarded, which runs the lambda and supplies the HRESULT, so
 * the body can report failure by throwing. The members are final: a measurement changes its
 * behaviour by overriding what the body calls, not the COM member. The statistics share
 * GetStatistic, which differs between them only in the field it reads.
 */
#pragma once

#include "HxRegionLib/measures/measure_base.h"
#include "interfaces/HxRegionLib/measure.h"
#include "interfaces/HxRegionLib/measures.types.h"

namespace hx::region {

/// IHxMeasure, or an interface derived from it, in front of CHxMeasureBase or a class derived from
/// that. A measurement class adds the members of its own interface, and ComputeValue.
template <class Interface, class Body = CHxMeasureBase>
class tCHxMeasureOperator : public HXU::CHxOperator<Interface, Body> {
public:
    /// The arguments are those of the body, after its DispatchIdentity.
    template <class... Arguments>
    explicit tCHxMeasureOperator(Arguments... arguments)
        : HXU::CHxOperator<Interface, Body>(CLSID_HxMeasures, arguments...)
    {
    }

    // The identity is checked here because GetDisplayNameText() does not do it. An unconnected
    // measurement could otherwise answer with its empty name instead of an error.
    HRESULT get_DisplayName(BSTR* name) final
    {
        return this->Guarded(IHxMeasure::kIdDisplayName, [&] {
            this->RequireIdentity();
            Out(name) = AllocBstr(this->GetDisplayNameText());
        });
    }

    // As with the display name, the text hook has no check of its own; without this one, the
    // fallback could return " measurement" with no name before it.
    HRESULT get_Description(BSTR* description) final
    {
        return this->Guarded(IHxMeasure::kIdDescription, [&] {
            this->RequireIdentity();
            Out(description) = AllocBstr(this->GetDescriptionText());
        });
    }

    // No separate identity check is needed, as Attribute() begins by fetching the descriptor,
    // which fails while unconnected.
    HRESULT get_Attributes(hxMeasurementAttributeID attribute, VARIANT* value) final
    {
        return this->Guarded(IHxMeasure::kIdAttributes,
                             [&] { Out(value) = this->Attribute(attribute); });
    }

    // DISPID_VALUE marks the default member, so a script can read the value without naming a
    // property.
    HRESULT get_value(VARIANT selector, VARIANT* value) final
    {
        return this->Guarded(DISPID_VALUE, [&] { Out(value) = this->SelectValue(selector); });
    }

    HRESULT get_ValueHxObject(IHxObjMgrItem** item) final
    {
        return this->Guarded(IHxMeasure::kIdValueHxObject,
                             [&] { this->GetResultObject().CopyTo(item); });
    }

    HRESULT get_ValueSequence(LONG limit, LONG* number) final
    {
        return this->Guarded(IHxMeasure::kIdValueSequence,
                             [&] { Out(number) = this->SequenceNumber(limit); });
    }

    // Hands no result to the caller; the value is read afterwards through get_value.
    HRESULT Compute() final
    {
        return this->Guarded(IHxMeasure::kIdCompute, [&] { this->EnsureValue(); });
    }

    // The comparison with VARIANT_FALSE counts any non-zero value as true, so a caller that passes
    // 1 gets the same as one that passes VARIANT_TRUE, which is -1.
    HRESULT Filter(VARIANT_BOOL allInRange) final
    {
        return this->Guarded(IHxMeasure::kIdFilter,
                             [&] { this->FilterFeatures(allInRange != VARIANT_FALSE); });
    }

    HRESULT get_RangeMin(double* bound) final
    {
        return this->Guarded(IHxMeasure::kIdRangeMin,
                             [&] { Out(bound) = this->FilterRange().min; });
    }

    // The pointer to member tells SetRangeBound which end to change, and the identifier says which
    // property that is. The identifier given to Guarded, the one given to SetRangeBound and the
    // field have to agree.
    HRESULT put_RangeMin(double bound) final
    {
        return this->Guarded(IHxMeasure::kIdRangeMin, [&] {
            this->SetRangeBound(&ValueRange::min, bound, IHxMeasure::kIdRangeMin);
        });
    }

    HRESULT get_RangeMax(double* bound) final
    {
        return this->Guarded(IHxMeasure::kIdRangeMax,
                             [&] { Out(bound) = this->FilterRange().max; });
    }

    HRESULT put_RangeMax(double bound) final
    {
        return this->Guarded(IHxMeasure::kIdRangeMax, [&] {
            this->SetRangeBound(&ValueRange::max, bound, IHxMeasure::kIdRangeMax);
        });
    }

    // ToVariantBool is used because automation expects -1 for true, where a plain C++ bool would
    // give 1.
    HRESULT get_Enabled(VARIANT_BOOL* enabled) final
    {
        return this->Guarded(IHxMeasure::kIdEnabled,
                             [&] { Out(enabled) = ToVariantBool(this->IsEnabled()); });
    }

    HRESULT put_Enabled(VARIANT_BOOL enabled) final
    {
        return this->Guarded(IHxMeasure::kIdEnabled,
                             [&] { this->Enable(enabled != VARIANT_FALSE); });
    }

    HRESULT get_Min(double* value) final
    {
        return GetStatistic(IHxMeasure::kIdMin, &ValueStatistics::min, value);
    }

    HRESULT get_Max(double* value) final
    {
        return GetStatistic(IHxMeasure::kIdMax, &ValueStatistics::max, value);
    }

    HRESULT get_Range(double* value) final
    {
        return GetStatistic(IHxMeasure::kIdRange, &ValueStatistics::range, value);
    }

    HRESULT get_Sum(double* value) final
    {
        return GetStatistic(IHxMeasure::kIdSum, &ValueStatistics::sum, value);
    }

    HRESULT get_Mean(double* value) final
    {
        return GetStatistic(IHxMeasure::kIdMean, &ValueStatistics::mean, value);
    }

    HRESULT get_StdDev(double* value) final
    {
        return GetStatistic(IHxMeasure::kIdStdDev, &ValueStatistics::standardDeviation, value);
    }

    // The index fields are LONG, not double, so this instantiates GetStatistic with another T than
    // the statistics above.
    HRESULT get_MinFeatureIndex(LONG* index) final
    {
        return GetStatistic(IHxMeasure::kIdMinFeatureIndex, &ValueStatistics::minIndex, index);
    }

    HRESULT get_MaxFeatureIndex(LONG* index) final
    {
        return GetStatistic(IHxMeasure::kIdMaxFeatureIndex, &ValueStatistics::maxIndex, index);
    }

    HRESULT get_Count(LONG* count) final
    {
        return GetStatistic(IHxMeasure::kIdCount, &ValueStatistics::count, count);
    }

    HRESULT get_IsValueStale(VARIANT_BOOL* stale) final
    {
        return this->Guarded(IHxMeasure::kIdIsValueStale,
                             [&] { Out(stale) = ToVariantBool(this->IsStale()); });
    }

    // With notifyNow false the member is marked without a notice. CHxMeasures::SetValuesStale
    // relies on the difference: it first marks all affected members quietly, then calls again with
    // VARIANT_TRUE.
    HRESULT SetValueStale(hxMeasurementDependencyFlags reason, VARIANT_BOOL notifyNow) final
    {
        return this->Guarded(IHxMeasure::kIdSetValueStale,
                             [&] { this->MarkStale(reason, notifyNow != VARIANT_FALSE); });
    }

    HRESULT get_UserData(VARIANT* data) final
    {
        return this->Guarded(IHxMeasure::kIdUserData,
                             [&] { Out(data) = Variant(this->ClientData()); });
    }

    // CHxMeasures::RemoveMember also comes through here, with an empty Variant, to drop the
    // client's data when a member leaves the collection.
    HRESULT put_UserData(VARIANT data) final
    {
        return this->Guarded(IHxMeasure::kIdUserData, [&] { this->SetClientData(data); });
    }

private:
    // T is deduced from both the field and the result pointer, so pairing a LONG field with a
    // double* does not compile. ComputeStatistics() is called on each request, and a failure in it
    // reaches the caller under the identifier of the statistic that was asked for.
    template <class T>
    HRESULT GetStatistic(DISPID member, T ValueStatistics::*statistic, T* result)
    {
        return this->Guarded(member, [&] { Out(result) = this->ComputeStatistics().*statistic; });
    }
};

} // namespace hx::region
