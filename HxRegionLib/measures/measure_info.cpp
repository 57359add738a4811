/*
 * Describes a single measurement by joining the catalogue entry found under its identifier with
 * virtual hooks that a derived class may override. ConnectTo takes the identifier and the name
 * from the host's item and DisconnectFrom clears them; in between, Descriptor() can answer.
 * Attribute() is the switch through which these facts are read, and it uses the checked Shape()
 * and ResultType() instead of the raw GetShape() and descriptor field. Free functions map
 * automation types to host value types and decide whether an image suits a measurement's
 * dependencies.
 */
#include "HxRegionLib/measures/measure_info.h"

#include "HxRegionLib/frame/messages.h"
#include "HxRegionLib/measures/illustration.h"
#include "HxRegionLib/measures/parent_kind.h"
#include "common/values/arrays.h"
#include "platform/base/flags.h"
#include "platform/base/scope.h"

#include <algorithm>

namespace hx::region {

// Signed and unsigned types of one width share a result, so VT_I2 and VT_UI2 both give hxvtShort.
// VT_INT and VT_UINT give hxvtHyper, unlike VT_I4 and VT_UI4, which give hxvtLong. A type that the
// table lacks, such as VT_BOOL, gives hxvtNone and no error.
hxValueType VarTypeToHxObjectType(VARTYPE type)
{
    constexpr std::pair<VARTYPE, hxValueType> kTypes[] = {
        {VT_I1, hxvtByte},           {VT_UI1, hxvtByte},        {VT_I2, hxvtShort},
        {VT_UI2, hxvtShort},         {VT_I4, hxvtLong},         {VT_UI4, hxvtLong},
        {VT_I8, hxvtHyper},          {VT_UI8, hxvtHyper},       {VT_INT, hxvtHyper},
        {VT_UINT, hxvtHyper},        {VT_VOID, hxvtHyper},      {VT_PTR, hxvtHyper},
        {VT_INT_PTR, hxvtHyper},     {VT_UINT_PTR, hxvtHyper},  {VT_R4, hxvtFloat},
        {VT_R8, hxvtDouble},         {VT_DATE, hxvtDate},       {VT_BSTR, hxvtString},
        {VT_DISPATCH, hxvtDispatch}, {VT_UNKNOWN, hxvtUnknown}, {VT_VARIANT, hxvtVariant},
    };
    for (const auto& [elementType, valueType] : kTypes) {
        if (elementType == BaseType(type))
            return valueType;
    }
    return hxvtNone;
}

// The order of the tests counts. Without hxmdfImageLuminance the answer is true even with no
// image, and the colour flags are not looked at. With it, hxmdfImage3Color goes before
// hxmdfImageMultiChannel: an image of 4 channels fails the former, which wants exactly 3, but
// passes the latter, which only rules out 1.
bool ImageDependencyApplies(const api::Image& image, const api::Features& features,
                            hxMeasurementDependencyFlags dependencies)
{
    if (!HasAny(dependencies, hxmdfImageLuminance))
        return true;
    if (!image || !features)
        return false;
    if (HasAny(dependencies, hxmdfImage3Color))
        return image.Channels() == 3;
    return !HasAny(dependencies, hxmdfImageMultiChannel) || image.Channels() != 1;
}

CHxMeasureInfoBase::CHxMeasureInfoBase(const HXU::DispatchIdentity& identity, MeasureFamily family)
    : CHxFeaturesOperator(identity), family_(family)
{
}

void CHxMeasureInfoBase::RequireIdentity() const
{
    Require(id_ > 0, E_FAIL, "The measurement is not attached to anything.");
}

// Callers go through here and not straight to GetDescriptor(), so that an unconnected object fails
// instead of passing off the fallback descriptor as its own.
const MeasurementDescriptor& CHxMeasureInfoBase::Descriptor() const
{
    RequireIdentity();
    return GetDescriptor();
}

// The catalogue is searched by identifier alone, so an entry of another family can be found; the
// comparison of families turns that into false.
bool CHxMeasureInfoBase::IsCatalogued() const
{
    const CatalogEntry* entry = FindMeasurement(id_);
    return entry && entry->Family() == family_;
}

// The descriptor is fetched before the switch even for attributes that do not use it, so that each
// of them fails alike while the object is unconnected. An attribute without a case ends in
// E_INVALIDARG.
Variant CHxMeasureInfoBase::Attribute(hxMeasurementAttributeID attribute)
{
    const MeasurementDescriptor& descriptor = Descriptor();
    switch (attribute) {
    case hxmaidID:
        return id_;
    case hxmaidName:
        return name_;
    case hxmaidAllowedParent:
        return GetAllowedParent();
    case hxmaidParent:
        return ParentKind(HostItem());
    case hxmaidCategories:
        return descriptor.categories;
    case hxmaidPerFeatureMeasurement:
        return IsPerFeature();
    case hxmaidNofDimensions:
        return static_cast<LONG>(Shape().size());
    case hxmaidShape:
        return HXU::MakeArray(Shape());
    case hxmaidResultHxObjectType:
        return GetResultHxObjectType();
    case hxmaidDependencies:
        return descriptor.dependencies;
    case hxmaidCanBeEnabled:
        return CanBeEnabled();
    case hxmaidResultType:
        return ResultType();
    case hxmaidIllustration:
        return GetIllustration();
    // Filtering and statistics both need exactly one number for each feature, hence the shared
    // answer.
    case hxmaidOneDimPerFeature:
    case hxmaidCanFilter:
    case hxmaidCanGetStatistics:
        return IsOneDimPerFeature();
    case hxmaidResultValueType:
        return static_cast<SHORT>(GetResultValueType());
    case hxmaidDefaultRangeMin:
        return descriptor.defaultRange.min;
    case hxmaidDefaultRangeMax:
        return descriptor.defaultRange.max;
    case hxmaidSpatialUnitExponent:
        return descriptor.units.spatial;
    case hxmaidIntensityUnitExponent:
        return descriptor.units.intensity;
    case hxmaidUnitsAbbrev:
        return GetUnitsText(UnitForm::Abbreviation);
    case hxmaidUnitsName:
        return GetUnitsText(UnitForm::Name);
    case hxmaidAbbreviation:
        return GetAbbreviation();
    case hxmaidDisconnectMeasure:
        return {};
    }
    Throw(E_INVALIDARG);
}

// An extent of 0 is legal, since GetShape() itself puts 0 first; only negative extents from an
// override are refused.
ValueShape CHxMeasureInfoBase::Shape()
{
    ValueShape shape = GetShape();
    Require(std::ranges::none_of(shape, [](LONG extent) { return extent < 0; }), kIllegalShape);
    return shape;
}

hxMeasurementResultType CHxMeasureInfoBase::ResultType() const
{
    const hxMeasurementResultType type = Descriptor().form.resultType;
    Require(type >= hxmrtNumeric && type <= hxmrtHxRegions, kIllegalResultType);
    return type;
}

// A numeric per-feature result of shape {0} qualifies, while {0, 2} does not. The shape is not
// asked for when an earlier test fails.
bool CHxMeasureInfoBase::IsOneDimPerFeature()
{
    return IsPerFeature() && ResultType() == hxmrtNumeric && Shape() == ValueShape{0};
}

// The fallback is static because a reference to it is returned. It stands in for identifiers that
// are uncatalogued or belong to another family.
const MeasurementDescriptor& CHxMeasureInfoBase::GetDescriptor() const
{
    static constexpr MeasurementDescriptor kUnknown;
    return IsCatalogued() ? FindMeasurement(id_)->descriptor : kUnknown;
}

std::u16string CHxMeasureInfoBase::GetDisplayNameText()
{
    const CatalogEntry* entry = FindMeasurement(id_);
    return entry ? HostText(entry->name) : name_;
}

std::u16string CHxMeasureInfoBase::GetDescriptionText()
{
    const CatalogEntry* entry = FindMeasurement(id_);
    if (!entry || entry->description.empty())
        return name_ + u" measurement";
    return HostText(entry->description);
}

std::u16string CHxMeasureInfoBase::GetAbbreviation()
{
    const CatalogEntry* entry = FindMeasurement(id_);
    return entry ? HostText(std::u16string(entry->name) + u" abbrev") : u"";
}

std::u16string CHxMeasureInfoBase::GetUnitsText(UnitForm form)
{
    return BuildUnitsText(Descriptor(), form, GetSpatialCalibration(), GetIntensityCalibration());
}

// The Variant is built before the local picture gives up its reference. An uncatalogued
// measurement yields a null object, not an error.
Variant CHxMeasureInfoBase::GetIllustration()
{
    const ComPtr<IPicture> picture =
        IsCatalogued() ? MakePicture(DrawIllustration(*FindMeasurement(id_))) : nullptr;
    return static_cast<IUnknown*>(picture.Get());
}

hxMeasurementParent CHxMeasureInfoBase::GetAllowedParent()
{
    return ParentOfFamily(family_);
}

bool CHxMeasureInfoBase::IsPerFeature()
{
    return Descriptor().form.perFeature;
}

// The first extent stays 0 in both forms. With dimensions 2 and columns 4 the shape is {0, 4};
// with dimensions 1 the columns are ignored.
ValueShape CHxMeasureInfoBase::GetShape()
{
    const ResultForm& form = Descriptor().form;
    return form.dimensions == 1 ? ValueShape{0} : ValueShape{0, form.columns};
}

VARTYPE CHxMeasureInfoBase::GetResultValueType()
{
    return Descriptor().form.valueType;
}

hxValueType CHxMeasureInfoBase::GetResultHxObjectType()
{
    return ResultType() == hxmrtNumeric ? VarTypeToHxObjectType(GetResultValueType()) : hxvtNone;
}

bool CHxMeasureInfoBase::CanBeEnabled()
{
    return ImageDependencyApplies(CachedImage(), InputFeatures(), Descriptor().dependencies);
}

// The identity is borrowed only for the length of this call: the scoped values put the former id_
// and name_ back on return, so asking does not connect anything. Items with an identifier below 1
// or no name are refused before GetAllowedParent() is called.
hxConnectionAnswer CHxMeasureInfoBase::MayConnectTo(const api::ObjMgrItem& item)
{
    // A script that is asked for the allowed parent may want to know which measurement asks.
    const ScopedValue id(id_, item.Id());
    const ScopedValue name(name_, item.Name());
    if (id_ < 1 || name_.empty() || !HasAllowedParent(item, GetAllowedParent()))
        return hxcaWrongPlace;
    return CHxFeaturesOperator::MayConnectTo(item);
}

void CHxMeasureInfoBase::ConnectTo(const api::ObjMgrItem& item)
{
    CHxFeaturesOperator::ConnectTo(item);
    id_ = item.Id();
    name_ = item.Name();
    item.SetKind(family_ == MeasureFamily::User ? u"UserMeasurement" : u"Measurement");
}

// The identity goes first, the reverse of ConnectTo, so the base class does its disconnecting when
// Id() is already 0.
void CHxMeasureInfoBase::DisconnectFrom(const api::ObjMgrItem& item)
{
    id_ = 0;
    name_.clear();
    CHxFeaturesOperator::DisconnectFrom(item);
}

} // namespace hx::region
