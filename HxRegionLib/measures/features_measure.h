#pragma once

#include "HxRegionLib/frame/messages.h"
#include "HxRegionLib/measures/measure_operator.h"
#include "common/objects/ancestors.h"

namespace hx::region {

/// A measurement whose value has the form that the catalogue gives. The class overrides the
/// Compute... functions for the forms that occur in its family, and tells the measurements apart by
/// Id(). The others fail with E_FAIL.
class CHxMeasureFeatsBase : public CHxMeasureBase {
public:
    using CHxMeasureBase::CHxMeasureBase;

protected:
    /// For one double per feature, or rows of a fixed length, which lie one after the other. Every
    /// value is missing at first.
    virtual void ComputeNumbers(std::span<double> values);
    /// For the other numeric forms: indices, and lists of varying length as arrays of arrays.
    virtual Variant ComputeOtherNumbers();
    /// For points, lines and regions. The collection still holds the previous result, and is one of
    /// this library's.
    virtual void ComputeFeatures(const api::Features& result);

    /// How many features there are values for.
    virtual LONG FeatureCount();

    /// The nearest object above the measurement that has the interface: Parent<api::Lines>().
    template <class Wrapper>
    Wrapper Parent() const
    {
        Wrapper parent = FindAncestor<Wrapper>(HostItem());
        Require(parent, kNoAncestorFeatures);
        return parent;
    }

    /// The nearest collection above the measurement, from the inside: ParentFeatures<CHxLines>().
    template <class Features>
    Features& ParentFeatures() const
    {
        const auto core = Features::FromFeaturesObject(Parent<api::Features>().Get());
        auto* features = dynamic_cast<Features*>(core.Get());
        Require(features, kNoAncestorFeatures);
        return *features;
    }

    /// Another measurement under the same parent; null if nobody has asked for it yet.
    api::Measure FindSibling(LONG id) const;

    Variant ComputeValue() override;
    void DisconnectFrom(const api::ObjMgrItem& item) override;

private:
    Variant ComputeNumericValue();
    api::Features GetResultFeatures();

    api::Features resultFeatures_;
};

/// The base of a class of built-in measurements; see docs/measurements.md.
template <class Interface>
using tCHxMeasureFeatsOperator = tCHxMeasureOperator<Interface, CHxMeasureFeatsBase>;

} // namespace hx::region
