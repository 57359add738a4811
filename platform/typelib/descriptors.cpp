#include "platform/typelib/descriptors.h"

#include "platform/base/numeric.h"

#include <memory>

void ClearCustData(CUSTDATA* data) noexcept
{
    if (!data)
        return;
    for (CUSTDATAITEM& item : std::span(data->prgCustData, data->cCustData))
        VariantClear(&item.varValue);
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

TYPEDESC DescriptorStorage::Describe(const TypeDesc& type, const ReferenceMaker& refer)
{
    TYPEDESC described{};
    described.vt = type.vt;
    if (type.vt == VT_USERDEFINED)
        described.hreftype = refer(type.ref);

    for (auto outer = type.indirections.rbegin(); outer != type.indirections.rend(); ++outer) {
        described.lptdesc = &types_.emplace_front(described);
        described.vt = *outer == Indirection::Pointer ? VT_PTR : VT_SAFEARRAY;
    }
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
            defaults_.push_front({sizeof(PARAMDESCEX), *Describe(parameter.defaultValue)});
            fallback = &defaults_.front();
        }
        parameters_.push_back({Describe(parameter.type, refer), {fallback, parameter.flags}});
    }
    return parameters_.data();
}

VARIANT* DescriptorStorage::Describe(const Value& value)
{
    return &values_.emplace_front(ToVariant(value));
}

ARRAYDESC* DescriptorStorage::DescribeArray(const TYPEDESC& element,
                                            const std::vector<std::uint32_t>& extents)
{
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
