#include "platform/typelib/type_lib_face.h"

#include "platform/com/object.h"
#include "platform/typelib/descriptors.h"

#include <optional>

namespace hx::typelib {
namespace {

constexpr INT kLibraryItself = -1;

/// What the name stands for within the type: the type itself or a member that it declares.
std::optional<MEMBERID> FindIn(const Type& type, std::u16string_view name)
{
    if (EqualsNoCase(type.name, name))
        return MEMBERID_NIL;
    for (const Function& function : type.functions) {
        if (EqualsNoCase(function.name, name))
            return function.id;
    }
    for (const Variable& variable : type.variables) {
        if (EqualsNoCase(variable.name, name))
            return variable.id;
    }
    return std::nullopt;
}

class LoadedTypeLib final : public Implements<TypeLibFace> {
public:
    explicit LoadedTypeLib(const LibraryView& view) : view_(view.shared_from_this()) {}

private:
    const LibraryView& View() override { return *view_; }

    std::shared_ptr<const LibraryView> view_;
};

} // namespace

UINT TypeLibFace::GetTypeInfoCount()
{
    return static_cast<UINT>(View().Types().size());
}

HRESULT TypeLibFace::GetTypeInfo(UINT index, ITypeInfo** typeInfo)
{
    return ToHResult([&] {
        Out(typeInfo) = nullptr;
        TypeInfoOf(ElementAt(View().Types(), index)).CopyTo(typeInfo);
    });
}

HRESULT TypeLibFace::GetTypeInfoType(UINT index, TYPEKIND* kind)
{
    return ToHResult([&] {
        const Type& type = ElementAt(View().Types(), index).Model();
        Out(kind) = type.IsDual() ? TKIND_DISPATCH : type.kind;
    });
}

HRESULT TypeLibFace::GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** typeInfo)
{
    return ToHResult([&] {
        Out(typeInfo) = nullptr;
        const TypeView* type = View().FindType(guid);
        Require(type, TYPE_E_ELEMENTNOTFOUND);
        TypeInfoOf(*type).CopyTo(typeInfo);
    });
}

HRESULT TypeLibFace::GetLibAttr(TLIBATTR** attributes)
{
    return ToHResult([&] {
        Out(attributes) = nullptr;
        const Library& model = View().Outline();
        *attributes = new TLIBATTR{model.guid,         model.locale,       SYS_WIN64,
                                   model.majorVersion, model.minorVersion, model.flags};
    });
}

HRESULT TypeLibFace::GetDocumentation(INT index, BSTR* name, BSTR* doc, DWORD* helpContext,
                                      BSTR* helpFile)
{
    return ToHResult([&] {
        const Library& model = View().Outline();
        Documentation found{model.name, model.doc, model.helpContext, model.helpFile};
        if (index != kLibraryItself) {
            const Type& type = ElementAt(View().Types(), index).Model();
            found = {type.name, type.doc, type.helpContext, model.helpFile};
        }
        found.CopyTo(name, doc, helpContext, helpFile);
    });
}

HRESULT TypeLibFace::FindName(LPCOLESTR name, ULONG, ITypeInfo** typeInfos, MEMBERID* ids,
                              USHORT* count)
{
    return ToHResult([&] {
        Require(name && typeInfos && ids && count, E_INVALIDARG);
        const USHORT capacity = std::exchange(*count, 0);
        for (const TypeView& type : View().Types()) {
            const std::optional<MEMBERID> id = FindIn(type.Model(), name);
            if (id && *count < capacity) {
                typeInfos[*count] = TypeInfoOf(type).Detach();
                ids[(*count)++] = *id;
            }
        }
    });
}

ComPtr<ITypeLib> TypeLibOf(const LibraryView& library)
{
    return Make<LoadedTypeLib>(library);
}

} // namespace hx::typelib
