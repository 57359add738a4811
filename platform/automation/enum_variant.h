#pragma once

#include "platform/automation/variant.h"
#include "platform/com/enumerator.h"

#include <vector>

/// What a collection's _NewEnum gives.
struct IEnumVARIANT : hx::IEnum<IEnumVARIANT, VARIANT> {
    static constexpr IID kIid = hx::Guid("00020404-0000-0000-C000-000000000046");
};

namespace hx {

/// An enumerator over a snapshot: `MakeEnumerator(std::move(items)).CopyTo(result)`.
ComPtr<IEnumVARIANT> MakeEnumerator(std::vector<Variant> items);

/// The remaining items of an enumerator, or all items of a collection that has _NewEnum.
std::vector<Variant> Enumerate(IUnknown* enumeratorOrCollection);

} // namespace hx
