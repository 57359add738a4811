#pragma once

// A property of a record that gives back what was put, in its type.

#include "host/objects/compact_text.h"
#include "host/objects/shared_text.h"
#include "platform/automation/bstr.h"
#include "platform/automation/variant.h"
#include "platform/base/error.h"

#include <string>

namespace hx::host {

/// How a kept `T` crosses the interface: texts are kept as strings and Booleans as bool; every
/// other type is kept as it is given.
template <class T>
struct StoredWire {
    static T Out(const T& value) { return value; }
    static T In(T value) { return value; }
};

template <>
struct StoredWire<std::u16string> {
    static BSTR Out(const std::u16string& value) { return AllocBstr(value); }
    static std::u16string In(BSTR value) { return std::u16string(View(value)); }
};

template <>
struct StoredWire<CompactText> {
    static BSTR Out(const CompactText& value) { return AllocBstr(value.View()); }
    /// An empty text is kept as none, which gives the same and costs no allocation.
    static CompactText In(BSTR value)
    {
        return SysStringLen(value) > 0 ? CompactText(View(value)) : CompactText();
    }
};

template <>
struct StoredWire<SharedText> {
    static BSTR Out(const SharedText& value)
    {
        return AllocBstr(value ? std::u16string_view(*value) : std::u16string_view());
    }
    static SharedText In(BSTR value) { return ShareText(View(value)); }
};

template <>
struct StoredWire<bool> {
    static VARIANT_BOOL Out(bool value) { return ToVariantBool(value); }
    static bool In(VARIANT_BOOL value) { return value != VARIANT_FALSE; }
};

template <>
struct StoredWire<Variant> {
    static Variant Out(const Variant& value) { return Variant(value); }
    static Variant In(const VARIANT& value) { return Variant(value); }
};

/// One stored property, the member `Id` of its owner, which reports a failure (a null out
/// parameter, memory) as that member, as its other members do.
template <class T, DISPID Id>
class Stored {
public:
    Stored() = default;
    Stored(T value) : value_(std::move(value)) {}

    const T& operator*() const noexcept { return value_; }

    /// `id` names a second member that gives the same value.
    template <class Owner, class Wire>
    HRESULT Get(Owner& owner, Wire* target, DISPID id = Id) const
    {
        return owner.Guarded(id, [&] { Out(target) = StoredWire<T>::Out(value_); });
    }

    template <class Owner, class Wire>
    HRESULT Put(Owner& owner, const Wire& value)
    {
        return owner.Guarded(Id, [&] { value_ = StoredWire<T>::In(value); });
    }

private:
    T value_{};
};

} // namespace hx::host
