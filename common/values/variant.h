#pragma once

// What the libraries add to hx::Variant: arrays of any element type, lent arrays, and objects that
// stand for a value. Every function first follows VT_BYREF|VT_VARIANT references.

#include "common/values/element_type.h"

struct IHxImage;
struct IHxObjMgrItem;

namespace HXU {

/// The frame's owning VARIANT. Its static members work on any VARIANT.
class CHxVariant : public hx::Variant {
public:
    using Variant::Variant;
    CHxVariant() = default;
    CHxVariant(hx::Variant value) noexcept : Variant(std::move(value)) {}

    /// Replaces the value by a zeroed vector and gives its data.
    static void* CreateVector(VARIANT& value, VARTYPE type, std::size_t count);

    /// Replaces the value by an array and gives its element count. With `copy` it is CreateArray's;
    /// without, it refers to `data`, and stays valid while they do and until the thread has lent
    /// eight more arrays.
    static std::size_t SetSafeArray(VARIANT& value, VARTYPE type, const hx::Shape& shape,
                                    const void* data, bool copy);

    /// Replaces a host item by its value, repeatedly; tells whether it replaced anything.
    static bool ResolveDispatchValue(VARIANT& value);

    /// Replaces an object by its default value, repeatedly; one that has none leaves VT_EMPTY.
    /// Host items stay unless `resolveItems` is set. Tells whether it replaced anything.
    static bool ResolveDefaultValue(VARIANT& value, bool resolveItems);
};

static_assert(sizeof(CHxVariant) == sizeof(VARIANT));

/// An array of a plain or extended type that holds copies of `data`, or zeros without them.
/// Throws DISP_E_OVERFLOW for more than kMaxDimensions, and the out-of-memory code for more
/// elements than a LONG counts.
hx::Variant CreateArray(VARTYPE type, const hx::Shape& shape, const void* data = nullptr);

/// Null when the chain of references ends in a null pointer.
inline const VARIANT* ResolveVariantRef(const VARIANT& value)
{
    return hx::FollowReferences(&value);
}

/// The innermost VARIANT, to be changed; `value` itself when the chain ends in a null pointer.
inline VARIANT& ResolveVariantTarget(VARIANT& value)
{
    VARIANT* resolved = hx::FollowReferences(&value);
    return resolved ? *resolved : value;
}

inline bool IsVariantEmpty(const VARIANT& value)
{
    return hx::IsMissing(value);
}

inline bool IsDispatchVariant(const VARIANT& value)
{
    return hx::Dereferenced(value).vt == VT_DISPATCH;
}

inline bool IsObjectVariant(const VARIANT& value)
{
    return IsDispatchVariant(value) || hx::Dereferenced(value).vt == VT_UNKNOWN;
}

inline SAFEARRAY* VariantArrayOf(const VARIANT& value)
{
    return hx::ArrayOf(value);
}

inline double VariantToDouble(const VARIANT& value)
{
    return hx::As<double>(value);
}

/// True for an array that SetSafeArray has lent.
bool IsStaticArrayRef(const VARIANT& value);

/// The host item that the value holds, or null.
hx::ComPtr<IHxObjMgrItem> GetObjMgrItem(const VARIANT& value);

/// The VARIANT in which a value's data lie: references are followed, and host items that keep a
/// value. It is an empty one when a reference is null.
const VARIANT& StoredValueOf(const VARIANT& value);

namespace detail {
void* RequireInterface(const VARIANT& value, REFIID iid);
} // namespace detail

/// The object that the value must hold; throws hxheObjectRequired or hxheWrongInterface.
template <class Interface>
hx::ComPtr<Interface> VariantRequireObject(const VARIANT& value)
{
    void* object = detail::RequireInterface(value, Interface::kIid);
    return hx::ComPtr<Interface>::Attach(static_cast<Interface*>(object));
}

/// Clears `target` itself, references not followed, and gives it the value.
void MoveVariant(VARIANT& target, hx::Variant value);

/// Makes `target` refer to `source`, or to what `source` refers to.
void MakeVariantRef(VARIANT& target, VARIANT& source);

/// Tells the image how much one of its frames is needed; a negative priority releases it.
void SetImageActiveFrame(IHxImage& image, LONG frameIndex, double priority);

[[noreturn]] void ThrowOutOfMemory();

} // namespace HXU
