#pragma once

// Between the model and the C structures of the COM face.

#include "platform/typelib/model.h"
#include "platform/typelib/type_info.h"

#include <forward_list>
#include <functional>

namespace hx::typelib {

Variant ToVariant(const Value& value);
/// Throws the code of a failed coercion for what is neither a number nor a text.
Value ToValue(const VARIANT& value);

/// `references` holds what each HREFTYPE stands for.
TypeDesc ToTypeDesc(const TYPEDESC& described, std::span<const TypeRef> references);
Function ToFunction(const FUNCDESC& described, std::span<const TypeRef> references);
Variable ToVariable(const VARDESC& described, std::span<const TypeRef> references);

/// The item at an index that a caller gave.
template <class Items>
auto& ElementAt(Items&& items, UINT index)
{
    Require(index < items.size(), TYPE_E_ELEMENTNOTFOUND);
    return items[index];
}

/// Owns what the pointers of one TYPEATTR, FUNCDESC or VARDESC lead to.
class DescriptorStorage {
public:
    using ReferenceMaker = std::function<HREFTYPE(const TypeRef&)>;

    TYPEDESC Describe(const TypeDesc& type, const ReferenceMaker& refer);
    ELEMDESC* Describe(const std::vector<Parameter>& parameters, const ReferenceMaker& refer);
    VARIANT* Describe(const Value& value);

private:
    ARRAYDESC* DescribeArray(const TYPEDESC& element, const std::vector<std::uint32_t>& extents);

    std::vector<ELEMDESC> parameters_;
    std::forward_list<TYPEDESC> types_;
    std::forward_list<std::vector<std::byte>> arrays_;
    std::forward_list<PARAMDESCEX> defaults_;
    std::forward_list<Variant> values_;
};

/// A descriptor that is handed to a caller, with its storage.
template <class Descriptor>
struct Owned : Descriptor {
    Owned() : Descriptor{} {}

    static void Delete(Descriptor* descriptor) { delete static_cast<Owned*>(descriptor); }

    DescriptorStorage storage;
};

/// For the caller to free with ClearCustData.
CUSTDATA ToCustData(const CustomData& custom);

struct Documentation {
    std::u16string_view name;
    std::u16string_view doc;
    DWORD helpContext;
    std::u16string_view helpFile;

    /// Fills the results of a GetDocumentation that are not null.
    void CopyTo(BSTR* nameOut, BSTR* docOut, DWORD* helpContextOut, BSTR* helpFileOut) const;
};

} // namespace hx::typelib
