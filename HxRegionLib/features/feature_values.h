#pragma once

// The properties that have a value for each feature, as VARIANTs. A single index gives one value
// and any other Selector an array. Values to be set are used in turn, over and over.

#include "HxRegionLib/features/feature_text.h"
#include "HxRegionLib/features/features_impl.h"
#include "common/values/arrays.h"

namespace hx::region {

/// `valueOf(index)` for the selected features.
template <class ValueOf>
Variant IntegerPerFeature(const HXU::CHxSelector& selection, ValueOf valueOf)
{
    if (selection.IsSingle())
        return static_cast<LONG>(valueOf(selection.FirstIndex()));
    Variant values = HXU::NewArray<LONG>(selection.ValidCount());
    std::ranges::transform(selection, values.Elements<LONG>().begin(), valueOf);
    return values;
}

Variant GetSelected(const CHxFeaturesImpl& core, const VARIANT& selector);
void PutSelected(CHxFeaturesImpl& core, const VARIANT& selector, const VARIANT& values);

Variant GetStatusFlags(const CHxFeaturesImpl& core, const VARIANT& selector, LONG mask);
void PutStatusFlags(CHxFeaturesImpl& core, const VARIANT& selector, LONG mask,
                    const VARIANT& values);

Variant GetIdentifiers(const CHxFeaturesImpl& core, const VARIANT& selector);
Variant IndicesOfIdentifiers(const CHxFeaturesData& data, const VARIANT& ids);

Variant GetTypes(const CHxFeaturesImpl& core, const VARIANT& selector);

Variant GetSourceFlags(const CHxFeaturesImpl& core, const VARIANT& selector, LONG mask);
/// Here every feature needs a value of its own, unless the Selector is hxfsAll.
void PutSourceFlags(CHxFeaturesImpl& core, const VARIANT& selector, LONG mask,
                    const VARIANT& values);

void PutSourceData(CHxFeaturesImpl& core, LONG index, const VARIANT& value);

/// A negative constant asks instead for the features on the frame that is its complement.
Variant GetFrameIndices(const CHxFeaturesImpl& core, const VARIANT& selector);
void PutFrameIndices(CHxFeaturesImpl& core, const VARIANT& selector, const VARIANT& values);

Variant GetTexts(const CHxFeaturesImpl& core, const VARIANT& selector, TextKind kind);
void PutTexts(CHxFeaturesImpl& core, const VARIANT& selector, TextKind kind, const VARIANT& values);

/// The selected indices, in order.
std::vector<int32_t> IndicesOf(const HXU::CHxSelector& selection);

} // namespace hx::region
