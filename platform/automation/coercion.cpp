// VariantChangeType and VarCmp.

#include "platform/automation/currency.h"
#include "platform/automation/date.h"
#include "platform/automation/dispatch.h"
#include "platform/base/flags.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

using namespace hx;

namespace {

/// Holds every integer and every double exactly, so a coercion rounds only once.
using Exact = long double;
static_assert(std::numeric_limits<Exact>::digits >= 64);

constexpr int kFloatDigits = 7;
constexpr int kDoubleDigits = 15;
constexpr int kCurrencyDecimals = 4;
/// Ends the search through objects whose default values lead back to themselves.
constexpr int kMaxDefaultValueDepth = 16;

constexpr std::u16string_view kTrue = u"True";
constexpr std::u16string_view kFalse = u"False";

/// The value of the number types; nothing for the others.
std::optional<Exact> NumberIn(const VARIANT& value)
{
    switch (value.vt) {
    case VT_EMPTY:
        return 0;
    case VT_I1:
        return value.cVal;
    case VT_UI1:
        return value.bVal;
    case VT_I2:
        return value.iVal;
    case VT_BOOL:
        return value.boolVal ? VARIANT_TRUE : VARIANT_FALSE;
    case VT_UI2:
        return value.uiVal;
    case VT_I4:
    case VT_INT:
        return value.lVal;
    case VT_UI4:
    case VT_UINT:
        return value.ulVal;
    case VT_I8:
        return value.llVal;
    case VT_UI8:
        return value.ullVal;
    case VT_R4:
        return value.fltVal;
    case VT_R8:
    case VT_DATE:
        return value.dblVal;
    case VT_CY:
        return static_cast<Exact>(value.cyVal.int64) / kCurrencyScale;
    default:
        return std::nullopt;
    }
}

bool IsInteger(VARTYPE type)
{
    return type == VT_I2 || type == VT_I4 || (type >= VT_I1 && type <= VT_UINT);
}

std::optional<std::uint64_t> ParseUnsigned(std::u16string_view text, int base)
{
    const std::string digits = ToUtf8(text);
    const char* last = digits.data() + digits.size();
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), last, number, base);
    return error == std::errc() && end == last ? std::optional(number) : std::nullopt;
}

Exact ParseNumber(std::u16string_view text)
{
    text = Trim(text);
    const bool isHex = StartsWithNoCase(text, u"&H");
    if (const auto whole = isHex ? ParseUnsigned(text.substr(2), 16) : ParseUnsigned(text, 10))
        return *whole;
    if (const auto negative = ParseInteger(text))
        return *negative;
    const Scanned<double> real = ScanDouble(text);
    Require(real && real.length == text.size(), DISP_E_TYPEMISMATCH);
    Require(!real.outOfRange || std::abs(real.value) < 1, DISP_E_OVERFLOW);
    return real.value;
}

template <class Int>
Variant Rounded(Exact number)
{
    const Exact whole = std::nearbyint(number);
    using Limits = std::numeric_limits<Int>;
    Require(whole >= Limits::min() && whole <= Limits::max(), DISP_E_OVERFLOW);
    return static_cast<Int>(whole);
}

Variant Retyped(Variant value, VARTYPE type)
{
    value.vt = type;
    return value;
}

/// A double holds a decimal half such as 0.00035 only nearly, so its exact product would round by
/// that error instead of to even. Rounded to a double first, the product is the half again,
/// wherever a double still has room for halves.
Variant ToCurrency(Exact number)
{
    const Exact scaled = number * kCurrencyScale;
    const bool holdsHalves = std::abs(scaled) < 0x1p52L;
    return Retyped(Rounded<std::int64_t>(holdsHalves ? static_cast<double>(scaled) : scaled),
                   VT_CY);
}

Variant FromNumber(Exact number, VARTYPE type)
{
    switch (type) {
    case VT_I1:
        return Rounded<std::int8_t>(number);
    case VT_UI1:
        return Rounded<std::uint8_t>(number);
    case VT_I2:
        return Rounded<std::int16_t>(number);
    case VT_UI2:
        return Rounded<std::uint16_t>(number);
    case VT_I4:
    case VT_INT:
        return Retyped(Rounded<std::int32_t>(number), type);
    case VT_UI4:
    case VT_UINT:
        return Retyped(Rounded<std::uint32_t>(number), type);
    case VT_I8:
        return Rounded<std::int64_t>(number);
    case VT_UI8:
        return Rounded<std::uint64_t>(number);
    case VT_CY:
        return ToCurrency(number);
    case VT_R4:
        Require(!std::isfinite(number) || std::abs(number) <= FLT_MAX, DISP_E_OVERFLOW);
        return static_cast<float>(number);
    case VT_R8:
        return static_cast<double>(number);
    case VT_DATE:
        Require(IsValidDate(static_cast<DATE>(number)), DISP_E_OVERFLOW);
        return Variant::Date(static_cast<DATE>(number));
    case VT_BOOL:
        return number != 0;
    default:
        Throw(DISP_E_TYPEMISMATCH);
    }
}

Variant FromText(std::u16string_view text, VARTYPE type)
{
    if (type == VT_DATE) {
        const std::optional<DATE> date = ParseDate(text);
        Require(date, DISP_E_TYPEMISMATCH);
        return Variant::Date(*date);
    }
    if (type == VT_BOOL && EqualsNoCase(Trim(text), kTrue))
        return true;
    if (type == VT_BOOL && EqualsNoCase(Trim(text), kFalse))
        return false;
    return FromNumber(ParseNumber(text), type);
}

std::u16string CurrencyText(CY currency)
{
    std::u16string text =
        FormatInteger(std::abs(currency.int64 / kCurrencyScale)) + u'.' +
        FormatInteger(std::abs(currency.int64 % kCurrencyScale), kCurrencyDecimals);
    text = TrimRight(TrimRight(text, u"0"), u".");
    return currency.int64 < 0 ? u'-' + text : text;
}

std::u16string ToText(const VARIANT& value, std::uint16_t flags)
{
    switch (value.vt) {
    case VT_EMPTY:
        return {};
    case VT_R4:
        return ToUpper(FormatGeneral(value.fltVal, kFloatDigits));
    case VT_R8:
        return ToUpper(FormatGeneral(value.dblVal, kDoubleDigits));
    case VT_CY:
        return CurrencyText(value.cyVal);
    case VT_UI8:
        return FromUtf8(std::to_string(value.ullVal));
    case VT_DATE: {
        std::optional<std::u16string> text = FormatDate(value.date);
        Require(text, E_INVALIDARG);
        return *std::move(text);
    }
    default:
        break;
    }
    if (value.vt == VT_BOOL && HasAny(flags, VARIANT_ALPHABOOL))
        return std::u16string(value.boolVal ? kTrue : kFalse);
    const std::optional<Exact> number = NumberIn(value);
    Require(number, DISP_E_TYPEMISMATCH);
    return FormatInteger(static_cast<std::int64_t>(*number));
}

Variant ToObject(const VARIANT& value, VARTYPE type)
{
    Require(value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN, DISP_E_TYPEMISMATCH);
    if (type == VT_UNKNOWN)
        return TryQuery<IUnknown>(value.punkVal);
    const auto dispatch = TryQuery<IDispatch>(value.punkVal);
    Require(dispatch || !value.punkVal, DISP_E_TYPEMISMATCH);
    return dispatch;
}

/// The first value that is no object in the chain of default values.
Variant DefaultValueOf(const VARIANT& object)
{
    Variant value(object);
    for (int depth = 0; value.vt == VT_DISPATCH; ++depth) {
        Require(value.pdispVal && depth < kMaxDefaultValueDepth, DISP_E_TYPEMISMATCH);
        DISPPARAMS none{};
        Variant next;
        const HRESULT result =
            value.pdispVal->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT,
                                   DISPATCH_PROPERTYGET, &none, &next, nullptr, nullptr);
        Require(SUCCEEDED(result), DISP_E_TYPEMISMATCH);
        value = Variant::ValueOf(next);
    }
    return value;
}

/// Flags and colours cross between signed and unsigned types unchanged, and so does True.
bool KeepsBits(VARTYPE from, VARTYPE to)
{
    return IsInteger(to) &&
           (from == VT_BOOL || (IsInteger(from) && ValueSize(from) == ValueSize(to)));
}

template <class T>
HRESULT Order(const T& left, const T& right)
{
    if (left == right)
        return VARCMP_EQ;
    return left < right ? VARCMP_LT : right < left ? VARCMP_GT : VARCMP_NULL;
}

HRESULT Compare(const VARIANT& left, const VARIANT& right)
{
    if (left.vt == VT_NULL || right.vt == VT_NULL)
        return VARCMP_NULL;
    const std::optional<Exact> a = NumberIn(left);
    const std::optional<Exact> b = NumberIn(right);
    if (a && b)
        return Order(*a, *b);

    const auto isText = [](const VARIANT& v) { return v.vt == VT_BSTR || v.vt == VT_EMPTY; };
    const auto text = [](const VARIANT& v) { return View(v.vt == VT_BSTR ? v.bstrVal : nullptr); };
    if (isText(left) && isText(right))
        return Order(text(left), text(right));
    if (a && isText(right))
        return VARCMP_LT;
    if (b && isText(left))
        return VARCMP_GT;

    Require(left.vt == right.vt && !HasAny(left.vt, VT_ARRAY), DISP_E_TYPEMISMATCH);
    return SameValue(left, right) ? VARCMP_EQ : VARCMP_NULL;
}

} // namespace

HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, std::uint16_t flags,
                          VARTYPE type) noexcept
{
    return ToHResult([&] {
        Require(target && source, E_INVALIDARG);
        Variant changed = ChangeType(*source, type, flags);
        Check(VariantClear(target));
        *target = std::move(changed);
    });
}

HRESULT VarCmp(const VARIANT* left, const VARIANT* right) noexcept
{
    return ToHResult([&] {
        Require(left && right, E_INVALIDARG);
        return Compare(Dereferenced(*left), Dereferenced(*right));
    });
}

HRESULT VarCyFromR8(double value, CY* currency) noexcept
{
    return ToHResult([&] { Out(currency) = FromNumber(value, VT_CY).cyVal; });
}

HRESULT VarR8FromCy(CY currency, double* value) noexcept
{
    return ToHResult([&] { Out(value) = static_cast<double>(currency.int64) / kCurrencyScale; });
}

namespace hx {

Variant ChangeType(const VARIANT& value, VARTYPE type, std::uint16_t flags)
{
    const VARIANT source = Dereferenced(value);
    if (source.vt == type)
        return source;
    if (type == VT_EMPTY)
        return {};
    if (type == VT_NULL)
        return Variant::Null();
    const VARTYPE base = type & ~(VT_ARRAY | VT_BYREF);
    Require(base == VT_RECORD || ValueSize(base) != 0, DISP_E_BADVARTYPE);

    if (type == VT_DISPATCH || type == VT_UNKNOWN)
        return ToObject(source, type);
    if (source.vt == VT_DISPATCH && !HasAny(flags, VARIANT_NOVALUEPROP))
        return ChangeType(DefaultValueOf(source), type, flags);
    if (source.vt == VT_BSTR)
        return FromText(View(source.bstrVal), type);
    if (type == VT_BSTR)
        return ToText(source, flags);

    const std::optional<Exact> number = NumberIn(source);
    Require(number, DISP_E_TYPEMISMATCH);
    if (KeepsBits(source.vt, type))
        return Retyped(
            *number < 0 ? Rounded<std::int64_t>(*number) : Rounded<std::uint64_t>(*number), type);
    return FromNumber(*number, type);
}

DATE AsDate(const VARIANT& value)
{
    return ChangeType(value, VT_DATE).date;
}

VARIANT detail::CoercePlain(const VARIANT& value, VARTYPE type)
{
    return value.vt == type ? value : ChangeType(value, type).Detach();
}

Bstr detail::CoerceToText(const VARIANT& value)
{
    return Bstr::Attach(ChangeType(value, VT_BSTR).Detach().bstrVal);
}

void* detail::CoerceToInterface(const VARIANT& value, const IID& iid)
{
    if (IsMissing(value))
        return nullptr;
    const VARIANT object = Dereferenced(value);
    Require(object.vt == VT_DISPATCH || object.vt == VT_UNKNOWN, DISP_E_TYPEMISMATCH);
    void* found = nullptr;
    if (object.punkVal)
        Check(object.punkVal->QueryInterface(iid, &found));
    return found;
}

} // namespace hx
