#pragma once

#include "common/values/variant.h"
#include "interfaces/host/errors.h"
#include "platform/automation/enum_variant.h"

namespace hx::region {

/// What picks an item of a collection: the argument's value, or that of the host item in it.
inline Variant ResolveItemArgument(const VARIANT& argument)
{
    Variant value = Variant::ValueOf(argument);
    HXU::CHxVariant::ResolveDispatchValue(value);
    return value;
}

/// Throws hxheIndexOutOfRange.
inline std::size_t ItemIndexFrom(const VARIANT& value, std::size_t count)
{
    const LONG index = As<LONG>(value);
    Require(index >= 0 && std::size_t(index) < count, hxheIndexOutOfRange);
    return std::size_t(index);
}

/// An enumerator over a snapshot of objects.
template <class Wrapper>
ComPtr<IEnumVARIANT> EnumeratorOf(const std::vector<Wrapper>& objects)
{
    return MakeEnumerator({objects.begin(), objects.end()});
}

} // namespace hx::region
