#pragma once

// Creating a type library through COM. C++ code has an easier time with library_builder.h.

#include "platform/typelib/type_info.h"

/// A type in the making. Members are inserted at an index up to their present count.
struct ICreateTypeInfo2 : IUnknown {
    static constexpr IID kIid = hx::Guid("0002040E-0000-0000-C000-000000000046");
    using Base = IUnknown;

    virtual HRESULT SetGuid(REFGUID guid) = 0;
    virtual HRESULT SetTypeFlags(UINT flags) = 0;
    virtual HRESULT SetDocString(LPCOLESTR doc) = 0;
    virtual HRESULT SetHelpContext(DWORD helpContext) = 0;
    /// The reference can be used in the descriptions given to any type of the same library.
    virtual HRESULT AddRefTypeInfo(ITypeInfo* typeInfo, HREFTYPE* reference) = 0;
    virtual HRESULT AddImplType(UINT index, HREFTYPE reference) = 0;
    virtual HRESULT SetImplTypeFlags(UINT index, INT flags) = 0;
    virtual HRESULT AddFuncDesc(UINT index, const FUNCDESC* function) = 0;
    virtual HRESULT SetFuncAndParamNames(UINT index, const LPCOLESTR* names, UINT count) = 0;
    virtual HRESULT SetFuncDocString(UINT index, LPCOLESTR doc) = 0;
    virtual HRESULT SetFuncHelpContext(UINT index, DWORD helpContext) = 0;
    virtual HRESULT AddVarDesc(UINT index, const VARDESC* variable) = 0;
    virtual HRESULT SetVarName(UINT index, LPCOLESTR name) = 0;
    virtual HRESULT SetTypeDescAlias(const TYPEDESC* aliased) = 0;
    virtual HRESULT SetCustData(REFGUID key, const VARIANT* value) = 0;
    virtual HRESULT SetFuncCustData(UINT index, REFGUID key, const VARIANT* value) = 0;
    /// Checks the type: two functions of one identifier and kind are TYPE_E_DUPLICATEID.
    virtual HRESULT LayOut() = 0;
};

/// Its object also answers ITypeLib, with the library as it is at each call. That is also where the
/// type information of a new type comes from.
struct ICreateTypeLib2 : IUnknown {
    static constexpr IID kIid = hx::Guid("0002040F-0000-0000-C000-000000000046");
    using Base = IUnknown;

    virtual HRESULT CreateTypeInfo(LPCOLESTR name, TYPEKIND kind, ICreateTypeInfo2** type) = 0;
    virtual HRESULT DeleteTypeInfo(LPCOLESTR name) = 0;
    virtual HRESULT SetGuid(REFGUID guid) = 0;
    virtual HRESULT SetName(LPCOLESTR name) = 0;
    virtual HRESULT SetVersion(WORD majorVersion, WORD minorVersion) = 0;
    virtual HRESULT SetDocString(LPCOLESTR doc) = 0;
    virtual HRESULT SetLcid(LCID locale) = 0;
    virtual HRESULT SetHelpContext(DWORD helpContext) = 0;
    virtual HRESULT SetHelpFileName(LPCOLESTR helpFile) = 0;
    /// Replaces the file by rename; nothing is written before.
    virtual HRESULT SaveAllChanges() = 0;
};

HRESULT CreateTypeLib2(SYSKIND system, LPCOLESTR file, ICreateTypeLib2** library) noexcept;
