#pragma once

#include "HxRegionLib/frame/features_operator.h"
#include "HxRegionLib/measures/catalog.h"
#include "HxRegionLib/measures/units_text.h"

namespace hx::region {

/// The host's type for values with elements of this type; hxvtNone when it has none.
hxValueType VarTypeToHxObjectType(VARTYPE type);

/// Whether the image and the features are what a measurement with these dependencies needs.
bool ImageDependencyApplies(const api::Image& image, const api::Features& features,
                            hxMeasurementDependencyFlags dependencies);

/// What a measurement is. One class serves a whole family: an object learns which measurement it
/// stands for from the identifier of the item that it is connected to, and the catalogue tells the
/// rest. Until then it cannot describe itself, and fails with E_FAIL.
class CHxMeasureInfoBase : public CHxFeaturesOperator {
public:
    CHxMeasureInfoBase(const HXU::DispatchIdentity& identity, MeasureFamily family);

    /// 0 while the measurement is not connected.
    hxMeasurementIDs Id() const { return static_cast<hxMeasurementIDs>(id_); }

protected:
    void RequireIdentity() const;
    const std::u16string& Name() const { return name_; }
    const MeasurementDescriptor& Descriptor() const;
    /// Whether the identifier is one of the class's family.
    bool IsCatalogued() const;

    Variant Attribute(hxMeasurementAttributeID attribute);
    /// These two refuse what no value can be.
    ValueShape Shape();
    hxMeasurementResultType ResultType() const;
    bool IsOneDimPerFeature();

    // A class overrides what the catalogue cannot know.
    virtual const MeasurementDescriptor& GetDescriptor() const;
    virtual std::u16string GetDisplayNameText();
    virtual std::u16string GetDescriptionText();
    virtual std::u16string GetAbbreviation();
    virtual std::u16string GetUnitsText(UnitForm form);
    virtual Variant GetIllustration();
    virtual hxMeasurementParent GetAllowedParent();
    virtual bool IsPerFeature();
    virtual ValueShape GetShape();
    virtual VARTYPE GetResultValueType();
    virtual hxValueType GetResultHxObjectType();
    virtual bool CanBeEnabled();

    hxConnectionAnswer MayConnectTo(const api::ObjMgrItem& item) override;
    void ConnectTo(const api::ObjMgrItem& item) override;
    void DisconnectFrom(const api::ObjMgrItem& item) override;

private:
    const MeasureFamily family_;
    LONG id_ = 0;
    std::u16string name_;
};

} // namespace hx::region
