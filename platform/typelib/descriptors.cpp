/*
 * Translates between the model of a type library and the C structures of Automation. The To
 * functions read a caller's descriptors, take each HREFTYPE as an index into the given references,
 * and throw HRESULTs for malformed input. DescriptorStorage goes the other way: its Describe
 * methods return structures whose pointers lead into its own containers, so they are good only as
 * long as the storage. ToCustData and Documentation::CopyTo hand out memory that the caller has to
 * free.
 */
#include "platform/typelib/descriptors.h"

#include "platform/base/numeric.h"

#include <memory>

void ClearCustData(CUSTDATA* data) noexcept
{
    if (!data)
        return;
    for (CUSTDATAITEM& item : std::span(data->prgCustData, data->cCustData))
        VariantClear(&item.varValue);
    // Matches the new[] in ToCustData. The reset below makes a second call on the same structure
    // do nothing.
    delete[] data->prgCustData;
    *data = {};
}

namespace hx::typelib {
namespace {

Bstr TextOrNull(std::u16string_view text)
{
    return text.empty() ? Bstr() : Bstr(text);
}

} // namespace

Variant ToVariant(const Value& value)
{
    return std::visit(
        []<class T>(const T& alternative) {
            if constexpr (std::is_same_v<T, std::monostate>)
                return Variant();
            else
                return Variant(alternative);
        },
        value);
}

Value ToValue(const VARIANT& value)
{
    // Looks through a reference, so that a VT_BYREF value is classed by what it refers to.
    switch (Dereferenced(value).vt) {
    case VT_EMPTY:
        return {};
    case VT_BOOL:
        return As<bool>(value);
    case VT_BSTR:
        return As<std::u16string>(value);
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
        // All fractional types become double and lose their tag: a VT_CY of 2.5 is kept as the
        // number 2.5.
        return As<double>(value);
    default:
        // Whatever is left has to fit a 32-bit integer: a VT_I2 of 7 becomes the 32-bit integer 7.
        return As<std::int32_t>(value);
    }
}

// Flattens the chain of nested descriptors: the extents of an outermost array, then the
// indirections from the outside in, then the innermost type. VT_PTR to VT_PTR to VT_I4 becomes two
// Pointer entries and VT_I4.
TypeDesc ToTypeDesc(const TYPEDESC& described, std::span<const TypeRef> references)
{
    TypeDesc type;
    const TYPEDESC* inner = &described;
    if (inner->vt == VT_CARRAY) {
        const ARRAYDESC& array = Out(inner->lpadesc);
        // Only the lengths are kept. DescribeArray gives every dimension a lower bound of 0.
        for (const SAFEARRAYBOUND& bound : std::span(array.rgbounds, array.cDims))
            type.extents.push_back(bound.cElements);
        inner = &array.tdescElem;
    }
    for (; inner->vt == VT_PTR || inner->vt == VT_SAFEARRAY; inner = &Out(inner->lptdesc))
        type.indirections.push_back(inner->vt == VT_PTR ? Indirection::Pointer
                                                        : Indirection::SafeArray);

    // The model has one list of extents, for the outermost level, so an array behind a pointer or
    // inside another array cannot be expressed.
    Require(inner->vt != VT_CARRAY, E_INVALIDARG);
    type.vt = inner->vt;
    if (type.vt == VT_USERDEFINED)
        type.ref = ElementAt(references, inner->hreftype);
    return type;
}

Function ToFunction(const FUNCDESC& described, std::span<const TypeRef> references)
{
    Require(IsValid(described.invkind), E_INVALIDARG);
    // cParams is signed; a negative count would turn into a huge size in the span below.
    Require(described.cParams == 0 || (described.cParams > 0 && described.lprgelemdescParam),
            E_INVALIDARG);

    Function function{.id = described.memid,
                      .kind = described.invkind,
                      .flags = described.wFuncFlags,
                      .result = ToTypeDesc(described.elemdescFunc.tdesc, references)};
    for (const auto& [type, use] : std::span(described.lprgelemdescParam, described.cParams)) {
        Parameter parameter{.type = ToTypeDesc(type, references), .flags = use.wParamFlags};
        // The pointer means something only when the flag is set, so it is not looked at otherwise.
        if (parameter.flags & PARAMFLAG_FHASDEFAULT)
            parameter.defaultValue = ToValue(Out(use.pparamdescex).varDefaultValue);
        function.parameters.push_back(std::move(parameter));
    }
    return function;
}

Variable ToVariable(const VARDESC& described, std::span<const TypeRef> references)
{
    return {.id = described.memid,
            .flags = described.wVarFlags,
            .type = ToTypeDesc(described.elemdescVar.tdesc, references),
            .value = described.varkind == VAR_CONST ? ToValue(Out(described.lpvarValue)) : Value()};
}

TYPEDESC DescriptorStorage::Describe(const TypeDesc& type, const ReferenceMaker& refer)
{
    TYPEDESC described{};
    described.vt = type.vt;
    if (type.vt == VT_USERDEFINED)
        described.hreftype = refer(type.ref);

    // Works from the inside out, as each level must point to a finished one. For {Pointer,
    // SafeArray} over VT_I4, it stores VT_I4, wraps it as VT_SAFEARRAY, stores that and wraps it
    // as VT_PTR. The outermost level is returned by value.
    for (auto outer = type.indirections.rbegin(); outer != type.indirections.rend(); ++outer) {
        described.lptdesc = &types_.emplace_front(described);
        described.vt = *outer == Indirection::Pointer ? VT_PTR : VT_SAFEARRAY;
    }
    // The array goes on last, which makes it the outermost level, where ToTypeDesc expects it.
    if (!type.extents.empty()) {
        described.lpadesc = DescribeArray(described, type.extents);
        described.vt = VT_CARRAY;
    }
    return described;
}

ELEMDESC* DescriptorStorage::Describe(const std::vector<Parameter>& parameters,
                                      const ReferenceMaker& refer)
{
    for (const Parameter& parameter : parameters) {
        PARAMDESCEX* fallback = nullptr;
        if (parameter.flags & PARAMFLAG_FHASDEFAULT) {
            // Nodes of a forward_list never move, so pointers to earlier defaults survive later
            // ones. The VARIANT is copied bit by bit, and the entry in values_ still owns its
            // text.
            defaults_.push_front({sizeof(PARAMDESCEX), *Describe(parameter.defaultValue)});
            fallback = &defaults_.front();
        }
        parameters_.push_back({Describe(parameter.type, refer), {fallback, parameter.flags}});
    }
    // Taken only after the loop, since the vector may move as it grows. The list is not cleared,
    // so one storage serves one parameter list.
    return parameters_.data();
}

VARIANT* DescriptorStorage::Describe(const Value& value)
{
    return &values_.emplace_front(ToVariant(value));
}

ARRAYDESC* DescriptorStorage::DescribeArray(const TYPEDESC& element,
                                            const std::vector<std::uint32_t>& extents)
{
    // ARRAYDESC has room for a first bound already, so this is slightly more than needed and
    // enough for any number of extents.
    const std::size_t size = sizeof(ARRAYDESC) + extents.size() * sizeof(SAFEARRAYBOUND);
    std::byte* bytes = arrays_.emplace_front(size).data();
    auto* array = new (bytes) ARRAYDESC{element, Narrow<USHORT>(extents.size()), {}};
    auto* bound = reinterpret_cast<SAFEARRAYBOUND*>(bytes + offsetof(ARRAYDESC, rgbounds));
    for (const std::uint32_t extent : extents)
        *bound++ = {extent, 0};
    return array;
}

CUSTDATA ToCustData(const CustomData& custom)
{
    // Everything that can throw in a conversion happens while Variants own the values. Once the
    // array exists, they are only detached into it.
    std::vector<Variant> values;
    for (const CustomItem& item : custom.items)
        values.push_back(ToVariant(item.value));

    const CUSTDATA data{static_cast<DWORD>(values.size()), new CUSTDATAITEM[values.size()]};
    for (std::size_t i = 0; i < values.size(); ++i)
        data.prgCustData[i] = {custom.items[i].key, values[i].Detach()};
    return data;
}

void Documentation::CopyTo(BSTR* nameOut, BSTR* docOut, DWORD* helpContextOut,
                           BSTR* helpFileOut) const
{
    // All texts are allocated before any result is written, so a failed allocation leaves the
    // caller's variables untouched. A text that nobody asked for is freed with this array.
    std::pair<BSTR*, Bstr> texts[] = {{nameOut, TextOrNull(name)},
                                      {docOut, TextOrNull(doc)},
                                      {helpFileOut, TextOrNull(helpFile)}};
    for (auto& [target, text] : texts) {
        if (target)
            *target = text.Detach();
    }
    if (helpContextOut)
        *helpContextOut = helpContext;
}

} // namespace hx::typelib
