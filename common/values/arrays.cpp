/*
 * Does the work of the array and record templates that needs no C++ element type, only a VARTYPE.
 */
#include "common/values/arrays.h"

#include "common/values/records.h"
#include "interfaces/host/errors.h"

namespace HXU {

detail::ArrayReader::ArrayReader(const VARIANT& argument, VARTYPE type, std::size_t required)
    : value_(hx::Variant::ReferenceTo(const_cast<VARIANT&>(StoredValueOf(argument))))
{
    if (!value_.IsMissing()) {
        int ratio = CHxSafeArray::CountConvertible(value_, type);
        if (ratio == 0) {
            // Records are no target for a conversion, so the data become their component type and
            // are regrouped by the ratio. For `kFloatPoint`, doubles become VT_R4 with ratio -2,
            // and six numbers read as three points.
            const VARTYPE component = ComponentsOf(type).type;
            value_ = CHxSafeArray::ConvertedForAccess(value_, component);
            ratio = CompatibilityRatio(component, type);
        }
        elements_ = CHxSafeArray::AccessData(value_, ratio);
    }
    hx::Require(elements_.count >= required, hxheTooFewElements);
}

hx::Variant detail::CreateArrayFrom(VARTYPE type, const hx::Shape& shape, const void* data,
                                    std::size_t count)
{
    // `CreateArray` receives no count, so a mismatch has to be caught here.
    hx::Require(count == shape.ElementCount(), hxheWrongDimensions);
    return CreateArray(type, shape, data);
}

hx::Variant MakeRecord(VARTYPE type, const void* record)
{
    return hx::Variant::Record(RecordInfoOfType(type), record);
}

} // namespace HXU
