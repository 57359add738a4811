#pragma once

#include "platform/automation/bstr.h"
#include "platform/automation/safe_array.h"
#include "platform/automation/vartype.h"
#include "platform/com/com_ptr.h"

#include <cstring>

struct IDispatch;

/// An Automation value. This raw form owns nothing by itself: hold values in hx::Variant.
struct VARIANT {
    VARTYPE vt;
    std::uint16_t wReserved1;
    std::uint16_t wReserved2;
    std::uint16_t wReserved3;
    union {
        __extension__ struct {
            void* pvRecord;
            IRecordInfo* pRecInfo;
        };
        std::int8_t cVal;
        std::uint8_t bVal;
        std::int16_t iVal;
        std::uint16_t uiVal;
        LONG lVal;
        ULONG ulVal;
        std::int32_t intVal;
        std::uint32_t uintVal;
        std::int64_t llVal;
        std::uint64_t ullVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        HRESULT scode;
        CY cyVal;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        std::int16_t* piVal;
        LONG* plVal;
        float* pfltVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        void* byref;
    };

    /// Fills an out parameter, whose old content is not looked at: `Out(value) = Variant(5)`.
    /// Without this overload the assignment would keep pointers that the Variant then frees.
    template <class Owner>
    requires std::is_base_of_v<hx::Variant, std::remove_cvref_t<Owner>> VARIANT&
    operator=(Owner&& value)
    {
        static_assert(std::is_same_v<Owner, std::remove_cvref_t<Owner>>,
                      "assign a copy, Variant(value), or a borrowed view, value.Get()");
        return *this = value.Detach();
    }
};
using VARIANTARG = VARIANT;

static_assert(sizeof(VARIANT) == 24 && std::is_trivially_copyable_v<VARIANT>);

/// An object is not asked for its default value.
inline constexpr std::uint16_t VARIANT_NOVALUEPROP = 0x01;
/// A Boolean becomes "True" or "False" rather than "-1" or "0".
inline constexpr std::uint16_t VARIANT_ALPHABOOL = 0x02;

inline void VariantInit(VARIANT* value) noexcept
{
    *value = VARIANT{};
}

HRESULT VariantClear(VARIANT* value) noexcept;
/// A reference is copied as a reference.
HRESULT VariantCopy(VARIANT* target, const VARIANT* source) noexcept;
/// A reference is replaced by a copy of what it refers to.
HRESULT VariantCopyInd(VARIANT* target, const VARIANT* source) noexcept;

/// Coerces a value; `target` may be `source`, and is left alone on failure. Fractions round half
/// to even, a value that does not fit gives DISP_E_OVERFLOW (integers of equal width keep their
/// bits), and text is read and written without regard to the locale.
HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, std::uint16_t flags,
                          VARTYPE type) noexcept;

inline constexpr HRESULT VARCMP_LT = 0;
inline constexpr HRESULT VARCMP_EQ = 1;
inline constexpr HRESULT VARCMP_GT = 2;
inline constexpr HRESULT VARCMP_NULL = 3;

/// Orders two scalars: numbers by value, texts by code unit, any number before any text.
/// VT_NULL and NaN give VARCMP_NULL, as do objects, records and error codes that differ.
HRESULT VarCmp(const VARIANT* left, const VARIANT* right) noexcept;

namespace hx {

/// The 16 bytes in which a VARIANT keeps a scalar.
inline void* ValueArea(VARIANT& value) noexcept
{
    return reinterpret_cast<char*>(&value) + offsetof(VARIANT, byref);
}

inline const void* ValueArea(const VARIANT& value) noexcept
{
    return ValueArea(const_cast<VARIANT&>(value));
}

/// The end of a chain of VT_BYREF|VT_VARIANT references; null when it ends in a null pointer.
inline const VARIANT* FollowReferences(const VARIANT* value) noexcept
{
    while (value && value->vt == (VT_BYREF | VT_VARIANT))
        value = value->pvarVal;
    return value;
}

inline VARIANT* FollowReferences(VARIANT* value) noexcept
{
    return const_cast<VARIANT*>(FollowReferences(static_cast<const VARIANT*>(value)));
}

/// A borrowed view of the value with every reference followed, so that its type word has no
/// VT_BYREF. A null reference gives VT_EMPTY. Never clear the result.
VARIANT Dereferenced(const VARIANT& value) noexcept;

/// True for an optional argument that was left out: VT_ERROR, and also VT_EMPTY and VT_NULL.
inline bool IsMissing(const VARIANT& value) noexcept
{
    const VARIANT* resolved = FollowReferences(&value);
    return !resolved || resolved->vt == VT_EMPTY || resolved->vt == VT_NULL ||
           resolved->vt == VT_ERROR;
}

/// Whether a value of the type is a number or a flag that owns nothing and refers to nothing, so
/// that its bits are all of it.
bool IsPlainNumber(VARTYPE type) noexcept;

/// The array or the object that a value holds, also by reference, borrowed; otherwise null.
SAFEARRAY* ArrayOf(const VARIANT& value) noexcept;
IUnknown* ObjectOf(const VARIANT& value) noexcept;

namespace detail {
/// The value coerced to a type that owns nothing.
VARIANT CoercePlain(const VARIANT& value, VARTYPE type);
Bstr CoerceToText(const VARIANT& value);
void* CoerceToInterface(const VARIANT& value, const IID& iid);

template <class T>
inline constexpr bool kIsComPtr = false;
template <class Interface>
inline constexpr bool kIsComPtr<ComPtr<Interface>> = true;

template <class T>
concept ClientWrapper = std::is_convertible_v<decltype(std::declval<T>().Raw()), IUnknown*>;

/// A wrapper passed as a temporary, whose reference can be taken over.
template <class T>
concept GoingWrapper = ClientWrapper<T> && !std::is_reference_v<T> && requires(T going)
{
    going.Detach();
};
} // namespace detail

/// The value coerced to a number, bool, enumeration, std::u16string, Bstr or ComPtr<Interface>
/// (null for a missing value). Throws the code of a failed coercion.
template <class T>
T As(const VARIANT& value)
{
    if constexpr (std::is_same_v<T, bool>) {
        return detail::CoercePlain(value, VT_BOOL).boolVal != VARIANT_FALSE;
    } else if constexpr (std::is_enum_v<T>) {
        return static_cast<T>(As<LONG>(value));
    } else if constexpr (Number<T>) {
        const VARIANT plain =
            value.vt == kVarTypeOf<T> ? value : detail::CoercePlain(value, kVarTypeOf<T>);
        T number;
        std::memcpy(&number, &plain.llVal, sizeof number);
        return number;
    } else if constexpr (detail::kIsComPtr<T>) {
        using Interface = std::remove_pointer_t<decltype(T().Get())>;
        return T::Attach(
            static_cast<Interface*>(detail::CoerceToInterface(value, Interface::kIid)));
    } else {
        return T(detail::CoerceToText(value));
    }
}

/// An optional argument: `ValueOr(frame, -1)`.
template <class T>
T ValueOr(const VARIANT& value, T fallback)
{
    return IsMissing(value) ? std::move(fallback) : As<T>(value);
}

/// The value coerced to an OLE date.
DATE AsDate(const VARIANT& value);

/// Owns a VARIANT, and is one: it can be passed wherever a VARIANT or its address is expected.
class Variant : public VARIANT {
public:
    Variant() noexcept : VARIANT{} {}
    Variant(const VARIANT& other);
    Variant(const Variant& other) : Variant(other.Get()) {}
    Variant(Variant&& other) noexcept : VARIANT(other.Detach()) {}
    ~Variant() { Clear(); }

    /// VARIANT_BOOL and DATE are plain numbers to C++: pass a bool, or use Date().
    template <Number T>
    Variant(T number) noexcept : VARIANT{}
    {
        vt = kVarTypeOf<T>;
        std::memcpy(&llVal, &number, sizeof number);
    }

    template <std::same_as<bool> T>
    Variant(T flag) noexcept : Variant(ToVariantBool(flag))
    {
        vt = VT_BOOL;
    }

    template <class T>
    requires std::is_enum_v<T> Variant(T constant)
    noexcept : Variant(static_cast<LONG>(constant)) {}

    Variant(Bstr text) noexcept;
    Variant(std::u16string_view text) : Variant(Bstr(text)) {}
    Variant(const std::u16string& text) : Variant(Bstr(text)) {}
    Variant(const char16_t* text) : Variant(Bstr(text)) {}

    Variant(IDispatch* object) noexcept;
    Variant(IUnknown* object) noexcept;
    /// The null object.
    Variant(std::nullptr_t) noexcept : Variant(static_cast<IDispatch*>(nullptr)) {}

    template <class Interface>
    Variant(const ComPtr<Interface>& object) noexcept : Variant(object.Get())
    {
    }

    /// Takes over the reference of an object that is going, adding none.
    template <class Interface>
    Variant(ComPtr<Interface>&& object) noexcept : Variant(Adopted{}, object.Detach())
    {
    }

    template <detail::ClientWrapper Wrapper>
    Variant(const Wrapper& object) noexcept : Variant(object.Raw())
    {
    }

    template <detail::GoingWrapper Wrapper>
    Variant(Wrapper&& object) noexcept : Variant(Adopted{}, object.Detach())
    {
    }

    Variant(SafeArray array);

    Variant& operator=(Variant other) noexcept
    {
        std::swap<VARIANT>(*this, other);
        return *this;
    }

    /// The argument that stands for one left out.
    static Variant Missing() noexcept { return FromError(DISP_E_PARAMNOTFOUND); }
    static Variant Null() noexcept;
    static Variant Date(DATE date) noexcept;
    static Variant FromError(HRESULT code) noexcept;
    /// A copy of a record; a zeroed one when `record` is null.
    static Variant Record(IRecordInfo& info, const void* record);
    /// A reference to a VARIANT that must outlive it.
    static Variant ReferenceTo(VARIANT& target) noexcept;
    /// A copy that refers to nothing of the caller's: what a property keeps of its argument.
    static Variant ValueOf(const VARIANT& value);

    /// Takes over a value that the caller owned.
    static Variant Attach(const VARIANT& value) noexcept;
    [[nodiscard]] VARIANT Detach() noexcept { return std::exchange<VARIANT>(*this, VARIANT{}); }

private:
    struct Adopted {};

    /// Chosen by the same rule as the constructors from pointers, so that the type is theirs.
    Variant(Adopted, IDispatch* object) noexcept : VARIANT{}
    {
        vt = VT_DISPATCH;
        pdispVal = object;
    }

    Variant(Adopted, IUnknown* object) noexcept : VARIANT{}
    {
        vt = VT_UNKNOWN;
        punkVal = object;
    }

    static constexpr std::uint64_t kOwnsNothing = [] {
        std::uint64_t types = 0;
        for (const VARTYPE type :
             {VT_EMPTY, VT_NULL, VT_I2, VT_I4, VT_R4, VT_R8, VT_CY, VT_DATE, VT_ERROR, VT_BOOL,
              VT_I1, VT_UI1, VT_UI2, VT_UI4, VT_I8, VT_UI8, VT_INT, VT_UINT})
            types |= std::uint64_t{1} << type;
        return types;
    }();

public:
    /// Clears the value and gives the place for an out parameter to fill.
    VARIANT* Put() noexcept
    {
        Clear();
        return this;
    }

    void Clear() noexcept
    {
        // A number owns nothing: it is cleared here, as VariantClear would, without the call.
        if (vt < 64 && (kOwnsNothing >> vt & 1) != 0)
            static_cast<VARIANT&>(*this) = VARIANT{};
        else
            VariantClear(this);
    }

    const VARIANT& Get() const noexcept { return *this; }
    /// The type word with every reference followed.
    VARTYPE Type() const noexcept { return Dereferenced(*this).vt; }
    bool IsEmpty() const noexcept { return Type() == VT_EMPTY; }
    bool IsMissing() const noexcept { return hx::IsMissing(*this); }
    bool IsArray() const noexcept { return (Type() & VT_ARRAY) != 0; }
    bool IsObject() const noexcept { return Type() == VT_DISPATCH || Type() == VT_UNKNOWN; }

    template <class T>
    T As() const
    {
        return hx::As<T>(*this);
    }

    /// The elements of an array of exactly T; none when the value holds no array.
    template <class T>
    std::span<T> Elements() const&
    {
        return hx::Elements<T>(ArrayOf(*this), BaseType(Type()));
    }
    template <class T>
    void Elements() && = delete;

    /// The shape of the array; no dimensions for a scalar.
    hx::Shape Shape() const { return ShapeOf(ArrayOf(*this)); }
};

static_assert(sizeof(Variant) == sizeof(VARIANT));

/// The value coerced to another type; throws the code of a failed coercion.
Variant ChangeType(const VARIANT& value, VARTYPE type, std::uint16_t flags = 0);

/// True when both hold the same type and content, references followed: arrays in shape and
/// element by element, numbers bit for bit, objects by identity.
bool SameValue(const VARIANT& left, const VARIANT& right);

template <>
inline constexpr VARTYPE kVarTypeOf<Variant> = VT_VARIANT;
template <>
inline constexpr VARTYPE kVarTypeOf<VARIANT> = VT_VARIANT;
template <>
inline constexpr VARTYPE kVarTypeOf<IDispatch*> = VT_DISPATCH;
template <>
inline constexpr VARTYPE kVarTypeOf<IUnknown*> = VT_UNKNOWN;

} // namespace hx
