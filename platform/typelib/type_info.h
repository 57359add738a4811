#pragma once

// Type information as COM clients see it. C++ code has an easier time with library_view.h.

#include "platform/automation/dispatch.h"
#include "platform/typelib/constants.h"

/// Stands for a type that a description refers to. It means something only to the ITypeInfo that
/// gave it out.
using HREFTYPE = DWORD;

/// As an index of GetRefTypeOfImplType: the other view of a dual interface.
inline constexpr UINT kOtherHalfOfDual = static_cast<UINT>(-1);

struct ARRAYDESC;

struct TYPEDESC {
    union {
        TYPEDESC* lptdesc;  ///< VT_PTR and VT_SAFEARRAY
        ARRAYDESC* lpadesc; ///< VT_CARRAY
        HREFTYPE hreftype;  ///< VT_USERDEFINED
    };
    VARTYPE vt;
};

struct ARRAYDESC {
    TYPEDESC tdescElem;
    USHORT cDims;
    SAFEARRAYBOUND rgbounds[1]; ///< cDims of them
};

struct PARAMDESCEX {
    ULONG cBytes;
    VARIANTARG varDefaultValue;
};

struct PARAMDESC {
    PARAMDESCEX* pparamdescex;
    USHORT wParamFlags;
};

struct ELEMDESC {
    TYPEDESC tdesc;
    PARAMDESC paramdesc;
};

struct IDLDESC {
    std::uintptr_t dwReserved;
    USHORT wIDLFlags;
};

/// Positions in method tables (`cbSizeVft`, `oVft`) are not recorded, and read as zero.
struct TYPEATTR {
    GUID guid;
    LCID lcid;
    DWORD dwReserved;
    MEMBERID memidConstructor;
    MEMBERID memidDestructor;
    LPOLESTR lpstrSchema;
    ULONG cbSizeInstance;
    TYPEKIND typekind;
    WORD cFuncs;
    WORD cVars;
    WORD cImplTypes;
    WORD cbSizeVft;
    WORD cbAlignment;
    WORD wTypeFlags;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    TYPEDESC tdescAlias;
    IDLDESC idldescType;
};

struct FUNCDESC {
    MEMBERID memid;
    SCODE* lprgscode;
    ELEMDESC* lprgelemdescParam;
    FUNCKIND funckind;
    INVOKEKIND invkind;
    CALLCONV callconv;
    SHORT cParams;
    SHORT cParamsOpt;
    SHORT oVft;
    SHORT cScodes;
    ELEMDESC elemdescFunc;
    WORD wFuncFlags;
};

struct VARDESC {
    MEMBERID memid;
    LPOLESTR lpstrSchema;
    union {
        ULONG oInst;         ///< VAR_PERINSTANCE
        VARIANT* lpvarValue; ///< VAR_CONST
    };
    ELEMDESC elemdescVar;
    WORD wVarFlags;
    VARKIND varkind;
};

struct TLIBATTR {
    GUID guid;
    LCID lcid;
    SYSKIND syskind;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    WORD wLibFlags;
};

struct CUSTDATAITEM {
    GUID guid;
    VARIANTARG varValue;
};

/// Free it with ClearCustData.
struct CUSTDATA {
    DWORD cCustData;
    CUSTDATAITEM* prgCustData;
};

void ClearCustData(CUSTDATA* data) noexcept;

struct ITypeLib;

/// A dual interface is first met as a TKIND_DISPATCH that lists inherited members too; its other
/// half is the TKIND_INTERFACE as declared.
struct ITypeInfo : IUnknown {
    static constexpr IID kIid = hx::Guid("00020401-0000-0000-C000-000000000046");
    using Base = IUnknown;

    virtual HRESULT GetTypeAttr(TYPEATTR** attributes) = 0;
    virtual HRESULT GetFuncDesc(UINT index, FUNCDESC** function) = 0;
    virtual HRESULT GetVarDesc(UINT index, VARDESC** variable) = 0;
    /// The name of a member and then those of its parameters.
    virtual HRESULT GetNames(MEMBERID id, BSTR* names, UINT capacity, UINT* count) = 0;
    virtual HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* reference) = 0;
    virtual HRESULT GetImplTypeFlags(UINT index, INT* flags) = 0;
    virtual HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) = 0;
    /// `instance` points to this dispatch interface of an object, whose generated thunks make the
    /// call. So an object cannot build its IDispatch::Invoke on this method.
    virtual HRESULT Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* arguments,
                           VARIANT* result, EXCEPINFO* exception, UINT* badArgument) = 0;
    /// Any of the results may be null.
    virtual HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* helpContext,
                                     BSTR* helpFile) = 0;
    virtual HRESULT GetRefTypeInfo(HREFTYPE reference, ITypeInfo** typeInfo) = 0;
    virtual HRESULT GetContainingTypeLib(ITypeLib** library, UINT* index) = 0;
    virtual void ReleaseTypeAttr(TYPEATTR* attributes) = 0;
    virtual void ReleaseFuncDesc(FUNCDESC* function) = 0;
    virtual void ReleaseVarDesc(VARDESC* variable) = 0;
};

/// Custom data that is absent reads as VT_EMPTY.
struct ITypeInfo2 : ITypeInfo {
    static constexpr IID kIid = hx::Guid("00020412-0000-0000-C000-000000000046");
    using Base = ITypeInfo;

    virtual HRESULT GetFuncIndexOfMemId(MEMBERID id, INVOKEKIND kind, UINT* index) = 0;
    virtual HRESULT GetCustData(REFGUID key, VARIANT* value) = 0;
    virtual HRESULT GetFuncCustData(UINT index, REFGUID key, VARIANT* value) = 0;
    virtual HRESULT GetAllCustData(CUSTDATA* data) = 0;
    virtual HRESULT GetAllFuncCustData(UINT index, CUSTDATA* data) = 0;
};

struct ITypeLib : IUnknown {
    static constexpr IID kIid = hx::Guid("00020402-0000-0000-C000-000000000046");
    using Base = IUnknown;

    virtual UINT GetTypeInfoCount() = 0;
    virtual HRESULT GetTypeInfo(UINT index, ITypeInfo** typeInfo) = 0;
    virtual HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) = 0;
    virtual HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** typeInfo) = 0;
    virtual HRESULT GetLibAttr(TLIBATTR** attributes) = 0;
    /// Index -1 stands for the library itself.
    virtual HRESULT GetDocumentation(INT index, BSTR* name, BSTR* doc, DWORD* helpContext,
                                     BSTR* helpFile) = 0;
    /// The types that have the name (MEMBERID_NIL) or declare a member of it, in any case. `count`
    /// gives the room in the two arrays and receives the number found.
    virtual HRESULT FindName(LPCOLESTR name, ULONG hash, ITypeInfo** typeInfos, MEMBERID* ids,
                             USHORT* count) = 0;
    virtual void ReleaseTLibAttr(TLIBATTR* attributes) = 0;
};

inline constexpr IID IID_ITypeInfo = ITypeInfo::kIid;
inline constexpr IID IID_ITypeInfo2 = ITypeInfo2::kIid;
inline constexpr IID IID_ITypeLib = ITypeLib::kIid;

/// Takes a .tlb file, a server that has one beside it, or "stdole2.tlb" or "stdole32.tlb".
HRESULT LoadTypeLib(LPCOLESTR file, ITypeLib** library) noexcept;
HRESULT LoadRegTypeLib(REFGUID id, WORD majorVersion, WORD minorVersion, LCID locale,
                       ITypeLib** library) noexcept;
/// `helpFolder` may be null.
HRESULT RegisterTypeLib(ITypeLib* library, LPCOLESTR file, LPCOLESTR helpFolder) noexcept;
HRESULT UnRegisterTypeLib(REFGUID id, WORD majorVersion, WORD minorVersion, LCID locale,
                          SYSKIND system) noexcept;

/// For records of plain numbers; any other type is TYPE_E_WRONGTYPEKIND.
HRESULT GetRecordInfoFromGuids(REFGUID library, ULONG majorVersion, ULONG minorVersion, LCID locale,
                               REFGUID record, IRecordInfo** recordInfo) noexcept;

namespace hx::typelib {

class LibraryView;
class TypeView;

/// The COM faces of the views.
ComPtr<ITypeLib> TypeLibOf(const LibraryView& library);
ComPtr<ITypeInfo2> TypeInfoOf(const TypeView& type);
ComPtr<IRecordInfo> RecordInfoOf(const TypeView& record);

/// The view behind type information, for fast look-ups; null for a null or foreign object.
const TypeView* ViewOf(ITypeInfo* typeInfo);

} // namespace hx::typelib
