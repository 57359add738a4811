#pragma once

#include "platform/typelib/library_view.h"
#include "platform/typelib/type_info.h"

namespace hx::typelib {

/// ITypeLib, for a library that was loaded and for one that is being created.
class TypeLibFace : public ITypeLib {
public:
    UINT GetTypeInfoCount() override;
    HRESULT GetTypeInfo(UINT index, ITypeInfo** typeInfo) override;
    HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) override;
    HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** typeInfo) override;
    HRESULT GetLibAttr(TLIBATTR** attributes) override;
    HRESULT GetDocumentation(INT index, BSTR* name, BSTR* doc, DWORD* helpContext,
                             BSTR* helpFile) override;
    HRESULT FindName(LPCOLESTR name, ULONG hash, ITypeInfo** typeInfos, MEMBERID* ids,
                     USHORT* count) override;
    void ReleaseTLibAttr(TLIBATTR* attributes) override { delete attributes; }

protected:
    ~TypeLibFace() = default;

    /// The library as it is now.
    virtual const LibraryView& View() = 0;
};

} // namespace hx::typelib
